/*
 * Wraps one QAction as a named menu item with an index and an auto-enable flag. The caption,
 * enabled, checked, visible and shortcut accessors read and write the action directly, so the
 * action holds all of that state and anything else that changes the action shows up here.
 * Shortcuts are stored as key sequences parsed from portable or Mac spelling and read back in
 * portable form. The constructor confines the action's shortcut so Qt never fires it by itself.
 */
#include "platform/gui/MenuItem.h"

#include <QAction>

namespace ostrel {

MenuItem::MenuItem(const QString& name, int index, QAction* action, bool autoEnable, QObject* parent)
    : QObject(parent)
    , name_(name)
    , index_(index)
    , action_(action)
    , autoEnable_(autoEnable)
{
    // The menu layer matches shortcuts itself, after the enabling pass; Qt's
    // own shortcut map would fire before the pass could run.
    action_->setShortcutContext(Qt::WidgetShortcut);
}

QString MenuItem::Caption() const
{
    return action_->text();
}
void MenuItem::SetCaption(const QString& caption)
{
    action_->setText(caption);
}
bool MenuItem::Enabled() const
{
    return action_->isEnabled();
}
void MenuItem::SetEnabled(bool enabled)
{
    action_->setEnabled(enabled);
}
bool MenuItem::Checked() const
{
    return action_->isChecked();
}

// Only checking makes the action checkable, so unchecking an item that was never checked leaves it
// a plain item.
void MenuItem::SetChecked(bool checked)
{
    if (checked)
        action_->setCheckable(true);
    action_->setChecked(checked);
}

bool MenuItem::Visible() const
{
    return action_->isVisible();
}
void MenuItem::SetVisible(bool visible)
{
    action_->setVisible(visible);
}

QString MenuItem::Shortcut() const
{
    return action_->shortcut().toString(QKeySequence::PortableText);
}

void MenuItem::SetShortcut(const QString& shortcut)
{
    action_->setShortcut(ParseShortcut(shortcut));
}

// An empty sequence never matches, so an item without a shortcut is never found for an empty key
// combination.
bool MenuItem::HasShortcut(const QKeySequence& sequence) const
{
    return !sequence.isEmpty() && action_->shortcut() == sequence;
}

bool MenuItem::IsSeparator() const
{
    return action_->isSeparator();
}

// Mac words are rewritten before parsing, ignoring case: "Cmd+Option+W" becomes "Ctrl+Alt+W".
QKeySequence MenuItem::ParseShortcut(const QString& shortcut)
{
    QString portable = shortcut;
    portable.replace(QStringLiteral("Cmd"), QStringLiteral("Ctrl"), Qt::CaseInsensitive);
    portable.replace(QStringLiteral("Option"), QStringLiteral("Alt"), Qt::CaseInsensitive);
    return QKeySequence::fromString(portable, QKeySequence::PortableText);
}

}  // namespace ostrel
