/*
 * Stands in for the desktop notification service on a given bus. It exports its slots at the
 * standard path, takes the standard name and records each Notify call. It sends the closing and
 * action signals a real service would: on a call by the client, or on the test's behalf as the
 * user.
 */
#include "support/dbus/FakeNotificationService.h"

#include <QDBusMessage>

#include <stdexcept>

namespace ostrel::testsupport {

namespace {

constexpr const char* ServiceName = "org.freedesktop.Notifications";
constexpr const char* ObjectPath = "/org/freedesktop/Notifications";
constexpr const char* InterfaceName = "org.freedesktop.Notifications";
// NotificationClosed's reason: closed by a call of CloseNotification.
constexpr uint ClosedByCall = 3;
// ...and dismissed by the user.
constexpr uint DismissedByUser = 2;

}  // namespace

FakeNotificationService::FakeNotificationService(QDBusConnection bus)
    : bus_(std::move(bus))
{
    // The object is exported before the name is taken, so a client that sees the name finds the
    // object; failure of either throws.
    if (!bus_.registerObject(QString::fromLatin1(ObjectPath), this, QDBusConnection::ExportAllSlots) ||
        !bus_.registerService(QString::fromLatin1(ServiceName)))
        throw std::runtime_error("the fake notification service could not take its name");
}

FakeNotificationService::~FakeNotificationService()
{
    // Released in reverse order: the name first, then the object.
    bus_.unregisterService(QString::fromLatin1(ServiceName));
    bus_.unregisterObject(QString::fromLatin1(ObjectPath));
}

QStringList FakeNotificationService::GetCapabilities() const
{
    return capabilities_;
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int expireTimeout)
{
    calls_.push_back({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    // The id comes from the call's index in calls_, so the first call gives IdOf(0).
    return IdOf(calls_.size() - 1);
}

void FakeNotificationService::CloseNotification(uint id)
{
    Emit(QStringLiteral("NotificationClosed"), {id, ClosedByCall});
}

void FakeNotificationService::InvokeAction(uint id, const QString& action)
{
    Emit(QStringLiteral("ActionInvoked"), {id, action});
}

void FakeNotificationService::Close(uint id)
{
    Emit(QStringLiteral("NotificationClosed"), {id, DismissedByUser});
}

void FakeNotificationService::Emit(const QString& name, const QList<QVariant>& arguments)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(ObjectPath), QString::fromLatin1(InterfaceName), name);
    signal.setArguments(arguments);
    // Sent from the object path and interface, with arguments in the order given: the id first,
    // then the reason or the action key.
    bus_.send(signal);
}

}  // namespace ostrel::testsupport
