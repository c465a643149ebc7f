#pragma once
// The desktop notification seam. A window that has news while the user looks
// elsewhere posts a notice here; the notifier installed shows it on the
// desktop and runs the notice's `show` when the user picks it or its Show
// button. The application installs the desktop's notifier (DBusNotifier);
// tests install one that records, and with none installed a notice goes
// nowhere, so that no test ever reaches a real desktop. Posting never blocks.

#include <QString>

#include <functional>

namespace ostrel {

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;

    // `summary` is one line and `body` one or more, both plain text that
    // may carry untrusted names: the notifier cleans them and escapes them
    // as its desktop needs.
    virtual void Notify(const QString& summary, const QString& body, std::function<void()> show) = 0;

    // The notifier installed last, or null.
    static DesktopNotifier* Installed();
    // Installs `notifier` (null: notices go nowhere) and returns the one it
    // replaces.
    static DesktopNotifier* Install(DesktopNotifier* notifier);
    // Hands the notice to the installed notifier, if there is one.
    static void Post(const QString& summary, const QString& body, std::function<void()> show);
};

}  // namespace ostrel
