#pragma once
// A notification service test double: serves org.freedesktop.Notifications
// on a connection of a test's private bus, records every Notify call with
// its arguments, answers GetCapabilities with what the test sets, and sends
// ActionInvoked and NotificationClosed when the test acts as the user.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstddef>
#include <utility>

#include <vector>

namespace ostrel::testsupport {

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call's arguments, in order.
    struct Call {
        QString appName;
        uint replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    // Takes the service's name and object on `bus`.
    explicit FakeNotificationService(QDBusConnection bus);
    ~FakeNotificationService() override;

    void SetCapabilities(QStringList capabilities) { capabilities_ = std::move(capabilities); }
    const std::vector<Call>& Calls() const { return calls_; }
    // The id the Notify call at `index` was answered with.
    static uint IdOf(std::size_t index) { return FirstId + static_cast<uint>(index); }

    // What the desktop sends when the user picks an action, or the notice goes.
    void InvokeAction(uint id, const QString& action);
    void Close(uint id);

public slots:
    QStringList GetCapabilities() const;
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

private:
    // Ids not starting at 1, so that a client that counts for itself is caught.
    static constexpr uint FirstId = 41;

    void Emit(const QString& name, const QList<QVariant>& arguments);

    QDBusConnection bus_;
    QStringList capabilities_;
    std::vector<Call> calls_;
};

}  // namespace ostrel::testsupport
