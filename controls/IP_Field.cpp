#include "controls/IP_Field.h"

#include "controls/EditMenuItems.h"
#include "platform/gui/SystemBeep.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace ostrel {

namespace {

constexpr QChar Space = QLatin1Char(' ');
// The name newer Qt versions give the Paste entry of a line edit's standard
// context menu; older ones only show the Paste shortcut after a tab.
constexpr const char* ContextMenuPasteName = "edit-paste";

bool IsPasteEntry(const QAction& action)
{
    static const QString shortcutSuffix =
        QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    return action.objectName() == QLatin1String(ContextMenuPasteName) || action.text().endsWith(shortcutSuffix);
}

}  // namespace

IP_Field::IP_Field(QWidget* parent)
    : TextFieldTFTP(parent)
{
    AddMenuHandler(EditMenuItems::Paste, [this](int) { return _EditPaste_Action(); });
}

std::optional<QString> IP_Field::PastedAddress(const QString& text)
{
    QString address = text.trimmed();
    if (address.contains(Space))
        return std::nullopt;
    return address;
}

bool IP_Field::_EditPaste_Action()
{
    if (isReadOnly())
        return true;
    const std::optional<QString> address = PastedAddress(QGuiApplication::clipboard()->text());
    if (address)
        insert(*address);
    else
        SystemBeep::Beep();
    return true;
}

bool IP_Field::Event_KeyDown(const QString& key)
{
    return key == QString(Space);
}

void IP_Field::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        _EditPaste_Action();
        event->accept();
        return;
    }
    TextFieldTFTP::keyPressEvent(event);
}

void IP_Field::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();  // a child of this field
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (!IsPasteEntry(*action))
            continue;
        // The entry pastes as the field's Paste does, not as its base's.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { _EditPaste_Action(); });
    }
    menu->popup(event->globalPos());
}

}  // namespace ostrel
