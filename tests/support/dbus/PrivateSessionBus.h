#pragma once
// A D-Bus session bus of a test's own: a dbus-daemon started for the test
// and stopped by its process id when the object goes, so that a test of the
// desktop's services never reaches the user's desktop. Connections to it
// are opened by name and closed with it. Construction throws
// std::runtime_error when the daemon cannot be started: a missing
// dbus-daemon (package dbus-daemon) is a broken set-up, not a reason to skip.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ostrel::testsupport {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The bus's address ("unix:path=...,guid=...").
    const QString& Address() const { return address_; }
    // A new connection to the bus, named `name` within the test.
    QDBusConnection Connect(const QString& name);

private:
    QProcess daemon_;
    QString address_;
    QStringList connections_;
};

}  // namespace ostrel::testsupport
