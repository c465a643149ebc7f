// The desktop's notifier against a notification service of the test's own,
// on a private session bus: what a Notify call carries (the texts as plain
// text, the actions the service can show), which of the service's signals
// run a notice's show (raising its window), and that no service or no bus
// is harmless.

#include "platform/gui/DBusNotifier.h"
#include "platform/gui/WindowBase.h"
#include "support/dbus/FakeNotificationService.h"
#include "support/dbus/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ostrel;
using namespace ostrel::testsupport;

namespace {

const QString AppId = QString::fromLatin1(DBusNotifier::AppId);
// A server's text and a file name with markup and a control character in them.
const QString UntrustedBody = QStringLiteral("TFTP Receive: <b>a&b</b>.bin\nError: The server says: bad\x1B[31m name");
const QString Cleaned = QStringLiteral("\uFFFD[31m name");

}  // namespace

class DBusNotifierTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        bus_ = std::make_unique<PrivateSessionBus>();
        service_ = std::make_unique<FakeNotificationService>(bus_->Connect(QStringLiteral("service")));
        service_->SetCapabilities({QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")});
        notifier_ = std::make_unique<DBusNotifier>(bus_->Connect(QStringLiteral("notifier")));
    }
    void cleanup()
    {
        notifier_.reset();
        service_.reset();
        bus_.reset();
    }

    void noticeCarriesItsTextsAsPlainText_data();
    void noticeCarriesItsTextsAsPlainText();
    void onlyItsOwnNoticesActionsShowIt();
    void noServiceOrNoBusIsHarmless_data();
    void noServiceOrNoBusIsHarmless();

private:
    // Posts a notice and waits until the service has it and its id is known.
    void Post(std::function<void()> show, const QString& body = QStringLiteral("TFTP Send: fw.bin"))
    {
        const std::size_t before = service_->Calls().size();
        notifier_->Notify(QStringLiteral("Transfer completed"), body, std::move(show));
        QTRY_COMPARE(service_->Calls().size(), before + 1);
        QTRY_COMPARE(notifier_->CallsInFlight(), 0);
    }

    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<FakeNotificationService> service_;
    std::unique_ptr<DBusNotifier> notifier_;
};

void DBusNotifierTest::noticeCarriesItsTextsAsPlainText_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("sentBody");
    QTest::addColumn<QStringList>("actions");
    const QString show = QStringLiteral("Show");
    QTest::newRow("a service that reads markup and shows buttons")
        << QStringList{"body", "body-markup", "actions"}
        << "TFTP Receive: &lt;b&gt;a&amp;b&lt;/b&gt;.bin\nError: The server says: bad" + Cleaned
        << QStringList{"default", show, "show", show};
    QTest::newRow("a service of plain text and no buttons")
        << QStringList{"body"} << "TFTP Receive: <b>a&b</b>.bin\nError: The server says: bad" + Cleaned
        << QStringList{};
}

void DBusNotifierTest::noticeCarriesItsTextsAsPlainText()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, sentBody);
    QFETCH(QStringList, actions);
    service_->SetCapabilities(capabilities);
    notifier_->Notify(QStringLiteral("Transfer\tfailed"), UntrustedBody, [] {});
    QTRY_COMPARE(service_->Calls().size(), std::size_t{1});
    const FakeNotificationService::Call& call = service_->Calls().front();
    QCOMPARE(call.appName, QStringLiteral("Ostrel"));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.appIcon, AppId);
    QCOMPARE(call.summary, QStringLiteral("Transfer failed"));
    QCOMPARE(call.body, sentBody);
    QCOMPARE(call.actions, actions);
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), AppId);
    QCOMPARE(call.expireTimeout, -1);
}

void DBusNotifierTest::onlyItsOwnNoticesActionsShowIt()
{
    // The user is in another window; the second notice raises this one.
    WindowBase front;
    WindowBase behind;
    behind.show();
    front.show();
    front.activateWindow();
    QTRY_VERIFY(front.isActiveWindow());

    int firstShown = 0;
    Post([&] { ++firstShown; });
    Post([&] { behind.BringToFront(); });
    const uint first = FakeNotificationService::IdOf(0);
    const uint second = FakeNotificationService::IdOf(1);

    service_->InvokeAction(second, QStringLiteral("show"));
    QTRY_VERIFY(behind.isActiveWindow());
    QCOMPARE(firstShown, 0);
    service_->InvokeAction(first, QStringLiteral("default"));
    QTRY_COMPARE(firstShown, 1);

    // Ignored: an action it did not offer, an id not its own, the same
    // signal from a sender that is not the service, and a notice that
    // closed. The signals arrive in order: a last one shows that the rest
    // have been seen.
    service_->InvokeAction(first, QStringLiteral("reply"));
    service_->InvokeAction(first + 100, QStringLiteral("show"));
    QDBusConnection impostor = bus_->Connect(QStringLiteral("impostor"));
    QDBusMessage forged =
        QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                   QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    forged << first << QStringLiteral("show");
    QVERIFY(impostor.send(forged));
    // A call answered by the bus: the signal sent before it has been routed.
    QVERIFY(impostor.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
    service_->Close(first);
    service_->InvokeAction(first, QStringLiteral("show"));
    front.activateWindow();
    QTRY_VERIFY(front.isActiveWindow());
    service_->InvokeAction(second, QStringLiteral("show"));
    QTRY_VERIFY(behind.isActiveWindow());
    QCOMPARE(firstShown, 1);
}

void DBusNotifierTest::noServiceOrNoBusIsHarmless_data()
{
    QTest::addColumn<bool>("busThere");
    QTest::newRow("a bus without the service") << true;
    QTest::newRow("no bus") << false;
}

void DBusNotifierTest::noServiceOrNoBusIsHarmless()
{
    QFETCH(bool, busThere);
    service_.reset();
    if (!busThere) {
        notifier_ = std::make_unique<DBusNotifier>(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/ostrel-no-bus"), QStringLiteral("no bus")));
    }
    bool shown = false;
    notifier_->Notify(QStringLiteral("Transfer completed"), QStringLiteral("TFTP Send: fw.bin"), [&] { shown = true; });
    // The call is answered with an error by the bus, or never made.
    QTRY_COMPARE(notifier_->CallsInFlight(), 0);
    QVERIFY(!shown);
    notifier_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("no bus"));
}

QTEST_MAIN(DBusNotifierTest)
#include "DBusNotifierTest.moc"
