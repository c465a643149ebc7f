#pragma once
// Records the desktop notices the application posts, in tests. While one
// exists it is the installed notifier, so that no notice reaches a desktop;
// a test runs a notice's `show` as the user's click would.

#include "platform/gui/DesktopNotifier.h"

#include <functional>
#include <vector>

namespace ostrel {

class NoticeRecorder final : public DesktopNotifier {
public:
    struct Notice {
        QString summary;
        QString body;
        std::function<void()> show;
    };

    NoticeRecorder();            // installs itself
    ~NoticeRecorder() override;  // puts back the one it replaced
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    void Notify(const QString& summary, const QString& body, std::function<void()> show) override;

    const std::vector<Notice>& Notices() const { return notices_; }

private:
    DesktopNotifier* previous_;
    std::vector<Notice> notices_;
};

}  // namespace ostrel
