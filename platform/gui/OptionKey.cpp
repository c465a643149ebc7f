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

OptionKey::Pinned::Pinned(bool down) : previous_(pinned_) { pinned_ = down; }
OptionKey::Pinned::~Pinned() { pinned_ = previous_; }

}  // namespace ostrel
