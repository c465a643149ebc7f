#pragma once
// The desktop's notifier on Linux and other freedesktop desktops: shows a
// notice through the notification service (org.freedesktop.Notifications)
// on a D-Bus bus, the session bus by default. Every call is asynchronous:
// the service is first asked what it can show (markup in the body, action
// buttons), then given the notice with the default action and a Show button,
// both of which run the notice's `show`. It listens for the service's
// ActionInvoked and NotificationClosed of its own notices only. With no bus,
// or no service on it, a notice is dropped without a word. Uses no widgets.

#include "platform/gui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace ostrel {

class DBusNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.freedesktop.Notifications";
    static constexpr const char* Path = "/org/freedesktop/Notifications";
    static constexpr const char* Interface = "org.freedesktop.Notifications";
    // What the notices are shown as: the application's name, and its icon
    // and desktop entry, both named by the application's id.
    static constexpr const char* AppName = "Ostrel";
    static constexpr const char* AppId = "io.github.ostrel_tftp.Ostrel";
    // The action of a click on the notice itself, and of its button.
    static constexpr const char* DefaultAction = "default";
    static constexpr const char* ShowAction = "show";
    static constexpr const char* ShowCaption = QT_TRANSLATE_NOOP("ostrel::DBusNotifier", "Show");

    explicit DBusNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void Notify(const QString& summary, const QString& body, std::function<void()> show) override;

    // Calls sent and not yet answered.
    int CallsInFlight() const { return callsInFlight_; }

private slots:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    // What the service said it can show.
    struct Capabilities {
        bool markup = false;
        bool actions = false;
    };
    void Send(const QString& summary, const QString& body, Capabilities can, std::function<void()> show);
    // Calls `method` with `arguments`; `answered` gets the reply unless it
    // is an error (no service, a refusal): then the notice is dropped.
    void Call(const QString& method, const QList<QVariant>& arguments,
              std::function<void(const QList<QVariant>&)> answered);
    // Each line cleaned of control characters; escaped where the service
    // reads markup, so that a name shows as it is.
    static QString PlainBody(const QString& body, bool markup);

    QDBusConnection bus_;
    // The notices on show, by the service's id.
    std::map<uint, std::function<void()>> shown_;
    int callsInFlight_ = 0;
};

}  // namespace ostrel
