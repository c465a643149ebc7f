/*
 * Keeps one process-wide stacking order of windows, front first, in the static order_, and in
 * front_ the window last known to be at the front. Shown inserts a window or moves it to the
 * front, while Activated and BringToFront move only windows already listed. Hidden sends a window
 * to the back and Removed drops it. Each of these then recomputes the front, and when the front
 * changes, or the application loses the focus, the former front window gets NotifyDeactivated.
 */
#include "platform/gui/WindowList.h"

#include "platform/gui/WindowBase.h"

#include <algorithm>

namespace ostrel {

std::vector<WindowBase*> WindowList::order_;
WindowBase* WindowList::front_ = nullptr;

std::vector<WindowBase*> WindowList::Windows()
{
    return order_;
}

int WindowList::WindowCount()
{
    return static_cast<int>(order_.size());
}

WindowBase* WindowList::Window(int position)
{
    if (position < 0 || position >= WindowCount())
        return nullptr;
    return order_[static_cast<std::size_t>(position)];
}

WindowBase* WindowList::FrontWindow()
{
    // A hidden window at the head counts as no front window, so the last front is deactivated even
    // while windows stay listed.
    if (order_.empty() || !order_.front()->isVisible())
        return nullptr;
    return order_.front();
}

bool WindowList::Contains(const WindowBase* window)
{
    return std::find(order_.begin(), order_.end(), window) != order_.end();
}

void WindowList::BringToFront(WindowBase* window)
{
    if (!window || !Contains(window))
        return;
    MoveToFront(window);
    window->raise();
    window->activateWindow();
}

void WindowList::Shown(WindowBase* window)
{
    MoveToFront(window);
}

void WindowList::Hidden(WindowBase* window)
{
    auto found = std::find(order_.begin(), order_.end(), window);
    if (found == order_.end())
        return;
    order_.erase(found);
    // Kept at the back rather than dropped, so the next window becomes the head and this one can
    // come forward again when shown.
    order_.push_back(window);
    FrontMayHaveChanged();
}

void WindowList::Activated(WindowBase* window)
{
    if (Contains(window))
        MoveToFront(window);
}

void WindowList::Deactivated(WindowBase* window, bool toOwnWindow)
{
    // Activation moving between our windows is handled when the other one
    // reports its activation; here only the application losing the focus
    // (or a dialog taking it) is left.
    if (toOwnWindow || window != front_)
        return;
    front_ = nullptr;
    window->NotifyDeactivated();
}

void WindowList::Removed(WindowBase* window)
{
    auto found = std::find(order_.begin(), order_.end(), window);
    if (found != order_.end())
        order_.erase(found);
    if (front_ == window)
        front_ = nullptr;
    FrontMayHaveChanged();
}

void WindowList::MoveToFront(WindowBase* window)
{
    auto found = std::find(order_.begin(), order_.end(), window);
    if (found != order_.end())
        order_.erase(found);
    // Shown relies on this insert to add a window the list has not seen yet.
    order_.insert(order_.begin(), window);
    FrontMayHaveChanged();
}

void WindowList::FrontMayHaveChanged()
{
    WindowBase* now = FrontWindow();
    if (now == front_)
        return;
    WindowBase* former = front_;
    // front_ changes before the former window is told, and the new front window gets no
    // notification here.
    front_ = now;
    if (former)
        former->NotifyDeactivated();
}

}  // namespace ostrel
