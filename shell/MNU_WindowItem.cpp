/*
 * A Window menu entry for one window. Choosing it brings a still-open window to the front, or
 * beeps when the window has closed or gone. Both cases report the action as handled.
 */
#include "shell/MNU_WindowItem.h"

#include "platform/gui/ScreenText.h"
#include "platform/gui/SystemBeep.h"

#include <QAction>

namespace ostrel {

MNU_WindowItem::MNU_WindowItem(const QString& name, int index, const QString& caption, WindowBase* window)
    : MenuItem(name, index, new QAction(CaptionFor(caption), nullptr), false, nullptr)
    , window_(window)
{
}

bool MNU_WindowItem::Event_Action()
{
    if (!window_ || window_->IsClosed()) {
        SystemBeep::Beep();
        return true;
    }
    window_->BringToFront();
    return true;
}

QString MNU_WindowItem::CaptionFor(const QString& title)
{
    // A tab would start the shortcut column, an override reorder the entry.
    QString caption = ScreenText::OneLine(title);
    // Doubling each ampersand makes Qt show it literally. For example, "a&b.bin" becomes
    // "a&&b.bin", which displays as "a&b.bin" with no mnemonic.
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace ostrel
