/*
 * The notifier is one process-wide pointer that is not owned here. Install swaps it, and Post
 * forwards to it only when it is set.
 */
#include "platform/gui/DesktopNotifier.h"

#include <utility>

namespace ostrel {

namespace {

DesktopNotifier* installed = nullptr;

}  // namespace

DesktopNotifier* DesktopNotifier::Installed()
{
    return installed;
}

DesktopNotifier* DesktopNotifier::Install(DesktopNotifier* notifier)
{
    return std::exchange(installed, notifier);
}

void DesktopNotifier::Post(const QString& summary, const QString& body, std::function<void()> show)
{
    if (installed)
        installed->Notify(summary, body, std::move(show));
}

}  // namespace ostrel
