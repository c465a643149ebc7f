#include "support/dbus/PrivateSessionBus.h"

#include <stdexcept>

namespace ostrel::testsupport {

namespace {

constexpr const char* DaemonProgram = "dbus-daemon";
// How long the daemon may take to start, or to go: a bound on a wait for
// it, not a time anything depends on.
constexpr int DaemonWaitMs = 30000;

}  // namespace

PrivateSessionBus::PrivateSessionBus()
{
    // --print-address writes the address once the bus listens; --nofork
    // keeps the daemon our child, with the id that stops it.
    daemon_.start(QString::fromLatin1(DaemonProgram),
                  {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!daemon_.waitForStarted(DaemonWaitMs))
        throw std::runtime_error("dbus-daemon did not start (install the package dbus-daemon)");
    while (!daemon_.canReadLine()) {
        if (!daemon_.waitForReadyRead(DaemonWaitMs))
            throw std::runtime_error("dbus-daemon gave no address");
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    for (const QString& name : connections_)
        QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    if (!daemon_.waitForFinished(DaemonWaitMs))
        daemon_.kill();
    daemon_.waitForFinished(DaemonWaitMs);
}

QDBusConnection PrivateSessionBus::Connect(const QString& name)
{
    connections_ << name;
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace ostrel::testsupport
