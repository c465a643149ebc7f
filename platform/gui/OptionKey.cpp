/*
 * Gives the Option state: a pinned value wins over the live keyboard, and a close's state comes
 * from the running menu command.
 */
#include "platform/gui/OptionKey.h"

#include <QGuiApplication>

namespace ostrel {

std::optional<bool> OptionKey::pinned_;
std::optional<bool> OptionKey::menuCommandOption_;

bool OptionKey::IsDown()
{
    if (pinned_)
        return *pinned_;
    return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
}

bool OptionKey::HeldForClose()
{
#ifdef Q_OS_MACOS
    // On macOS, outside any menu command, the live state decides.
    if (!menuCommandOption_)
        return IsDown();
#endif
    return menuCommandOption_.value_or(false);
}

}  // namespace ostrel
