/*
 * Quitting works by closing each listed window in turn and, only if none refuses, ending the event
 * loop through the test handler or a queued exit. The inProgress_ flag stops a second request
 * while the first is still closing windows.
 */
#include "platform/gui/ApplicationQuit.h"

#include "platform/gui/WindowBase.h"
#include "platform/gui/WindowList.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScopedValueRollback>

#include <utility>
#include <vector>

namespace ostrel {

bool ApplicationQuit::inProgress_ = false;
std::function<void(int)> ApplicationQuit::exitHandler_;

bool ApplicationQuit::Request(int exitCode)
{
    // A request made while windows are being closed, for example from inside a close query, is
    // refused and not started again.
    if (inProgress_)
        return false;
    {
        // Cleared once the windows are asked, also when a close query throws.
        const QScopedValueRollback closing(inProgress_, true);
        if (!CloseEveryWindow())
            return false;
    }
    if (exitHandler_) {
        exitHandler_(exitCode);
    } else if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
    }
    return true;
}

bool ApplicationQuit::CloseEveryWindow()
{
    // Guarded pointers are taken first, so a window deleted while another closes shows up as null
    // and is not left dangling.
    std::vector<QPointer<WindowBase>> windows;
    for (WindowBase* window : WindowList::Windows())
        windows.emplace_back(window);
    for (const QPointer<WindowBase>& window : windows) {
        if (!window || window->IsClosed())
            continue;
        window->close();
        // The pointer is checked again because close() may delete the window; if the window is
        // still there and still open, it refused.
        if (window && !window->IsClosed())
            return false;
    }
    return true;
}

std::function<void(int)> ApplicationQuit::SetExitHandlerForTests(std::function<void(int)> handler)
{
    return std::exchange(exitHandler_, std::move(handler));
}

}  // namespace ostrel
