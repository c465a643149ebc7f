/*
 * Beeps through a handler that tests can replace; an empty handler falls back to
 * QApplication::beep, and swapping returns the previous handler.
 */
#include "platform/gui/SystemBeep.h"

#include <QApplication>

#include <utility>

namespace ostrel {

std::function<void()> SystemBeep::handler_;

void SystemBeep::Beep()
{
    if (handler_)
        handler_();
    else
        QApplication::beep();
}

std::function<void()> SystemBeep::SetHandlerForTests(std::function<void()> handler)
{
    return std::exchange(handler_, std::move(handler));
}

}  // namespace ostrel
