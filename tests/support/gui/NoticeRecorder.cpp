/*
 * Swaps this recorder in as the desktop notifier for its lifetime and keeps each notice, with its
 * show function, in the order it was posted.
 */
#include "support/gui/NoticeRecorder.h"

#include <utility>

namespace ostrel {

NoticeRecorder::NoticeRecorder()
    : previous_(DesktopNotifier::Install(this))
{
}

NoticeRecorder::~NoticeRecorder()
{
    DesktopNotifier::Install(previous_);
}

void NoticeRecorder::Notify(const QString& summary, const QString& body, std::function<void()> show)
{
    notices_.push_back({summary, body, std::move(show)});
}

}  // namespace ostrel
