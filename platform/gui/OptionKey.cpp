#include "platform/gui/OptionKey.h"

#include <QGuiApplication>

namespace ostrel {

std::optional<bool> OptionKey::pinned_;

bool OptionKey::IsDown()
{
    if (pinned_)
        return *pinned_;
    return (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
}

}  // namespace ostrel
