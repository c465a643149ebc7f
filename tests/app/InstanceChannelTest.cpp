// One instance per user and display: a later launch hands its documents
// (or, with none, a re-open) to the running instance over a local socket;
// without a running instance the hand-over fails fast, a stale socket file
// does not keep the first instance from listening, a busy instance keeps its
// socket, and foreign or oversized frames, peers of another user and stalled
// connections are dropped. The later launch is played by a client on another
// thread, since it waits for the answer while the listener needs this
// thread's event loop.

#include "app/InstanceChannel.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

#include <future>
#include <utility>

#include <unistd.h>

using namespace ostrel;
using Result = InstanceChannel::HandOverResult;

Q_DECLARE_METATYPE(QStringList)

namespace {

// Far longer than any step here takes, even on a loaded machine: what the
// tests wait for happens, or the test fails rather than hangs.
constexpr int Patience = 120 * 1000;

QString UniqueServerName()
{
    static int serial = 0;
    return QStringLiteral("ostrel-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial);
}

std::future<Result> HandOverFromAnotherThread(const QString& serverName, const QStringList& documents)
{
    return std::async(std::launch::async, [serverName, documents] {
        InstanceChannel laterLaunch(serverName);
        return laterLaunch.HandOver(documents, Patience);
    });
}

// Writes raw bytes to the listener and reports whether it closed the
// connection without answering.
std::future<bool> SendRawFromAnotherThread(const QString& serverName, const QByteArray& bytes)
{
    return std::async(std::launch::async, [serverName, bytes] {
        QLocalSocket socket;
        socket.connectToServer(serverName);
        if (!socket.waitForConnected(Patience))
            return false;
        socket.write(bytes);
        socket.waitForBytesWritten(Patience);
        const bool closed = !socket.waitForReadyRead(Patience) && socket.state() != QLocalSocket::ConnectedState;
        return closed && socket.bytesAvailable() == 0;
    });
}

QByteArray FrameOf(const QByteArray& payload)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << static_cast<quint32>(payload.size());
    return frame + payload;
}

template <typename T> bool Finished(const std::future<T>& result)
{
    return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

class InstanceChannelTest : public QObject {
    Q_OBJECT

private slots:
    void handOverReachesTheRunningInstance_data();
    void handOverReachesTheRunningInstance();
    void withoutARunningInstanceTheHandOverFails();
    void staleSocketFileIsReplaced();
    void busyInstanceKeepsItsSocketAndGetsTheDocuments();
    void peersOfAnotherUserAreRefused();
    void malformedFramesAreDropped_data();
    void malformedFramesAreDropped();
    void stalledConnectionIsDropped();
    void argumentsBecomeAbsolutePaths();
    void defaultNameLiesInAFolderOnlyTheUserCanReach();
    void nameIsKeyedByDisplayAndNeedsARuntimeFolder_data();
    void nameIsKeyedByDisplayAndNeedsARuntimeFolder();
};

void InstanceChannelTest::handOverReachesTheRunningInstance_data()
{
    QTest::addColumn<QStringList>("documents");
    QTest::newRow("two files") << QStringList{"/srv/tftp/router.bin",
                                              QString::fromUtf8("/home/j\xC3\xBC/new\nline.cfg")};
    QTest::newRow("none: re-open") << QStringList{};
}

void InstanceChannelTest::handOverReachesTheRunningInstance()
{
    QFETCH(QStringList, documents);
    InstanceChannel running(UniqueServerName());
    QVERIFY(running.Listen());
    QSignalSpy handedOver(&running, &InstanceChannel::DocumentsHandedOver);

    std::future<Result> taken = HandOverFromAnotherThread(running.ServerName(), documents);
    QTRY_COMPARE_WITH_TIMEOUT(handedOver.count(), 1, Patience);
    QCOMPARE(handedOver.at(0).at(0).toStringList(), documents);
    QTRY_VERIFY_WITH_TIMEOUT(Finished(taken), Patience);
    QCOMPARE(taken.get(), Result::Taken);
}

void InstanceChannelTest::withoutARunningInstanceTheHandOverFails()
{
    // Refused at once, not timed out: with a timeout longer than the test
    // may run, a hand-over that waited for it would fail the test's run.
    constexpr int LongerThanAnyTestRunMs = 60 * 60 * 1000;
    InstanceChannel laterLaunch(UniqueServerName());
    QCOMPARE(laterLaunch.HandOver({"/tmp/a"}, LongerThanAnyTestRunMs), Result::NoInstance);
}

void InstanceChannelTest::staleSocketFileIsReplaced()
{
    // What an instance that crashed leaves behind: the socket's file, with
    // nobody listening.
    const QString name = UniqueServerName();
    QFile stale(QDir(QDir::tempPath()).filePath(name));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    InstanceChannel laterLaunch(name);
    QCOMPARE(laterLaunch.HandOver({}), Result::NoInstance);
    InstanceChannel running(name);
    QVERIFY(running.Listen());
    QSignalSpy handedOver(&running, &InstanceChannel::DocumentsHandedOver);
    std::future<Result> taken = HandOverFromAnotherThread(name, {"/tmp/b"});
    QTRY_COMPARE_WITH_TIMEOUT(handedOver.count(), 1, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(Finished(taken), Patience);
    QCOMPARE(taken.get(), Result::Taken);
}

void InstanceChannelTest::busyInstanceKeepsItsSocketAndGetsTheDocuments()
{
    // A short wait for the answer, so that the later launch gives up soon;
    // the running instance (this thread) answers only after that, whatever
    // the wait.
    constexpr int ShortWaitMs = 100;
    InstanceChannel running(UniqueServerName());
    QVERIFY(running.Listen());
    QSignalSpy handedOver(&running, &InstanceChannel::DocumentsHandedOver);

    const auto [handOver, listened] = std::async(std::launch::async, [name = running.ServerName()] {
                                          InstanceChannel laterLaunch(name);
                                          const Result result = laterLaunch.HandOver({"/tmp/e"}, ShortWaitMs);
                                          return std::pair(result, laterLaunch.Listen());
                                      }).get();

    // The later launch leaves the documents to the instance and its socket
    // alone; the instance opens them once it is free.
    QCOMPARE(handOver, Result::Sent);
    QVERIFY(!listened);
    QTRY_COMPARE_WITH_TIMEOUT(handedOver.count(), 1, Patience);
    QCOMPARE(handedOver.at(0).at(0).toStringList(), QStringList{"/tmp/e"});
    std::future<Result> taken = HandOverFromAnotherThread(running.ServerName(), {"/tmp/f"});
    QTRY_COMPARE_WITH_TIMEOUT(handedOver.count(), 2, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(Finished(taken), Patience);
    QCOMPARE(taken.get(), Result::Taken);
}

void InstanceChannelTest::peersOfAnotherUserAreRefused()
{
    const uint otherUser = static_cast<uint>(getuid()) + 1;
    InstanceChannel running(UniqueServerName());
    QVERIFY(running.Listen());
    QSignalSpy handedOver(&running, &InstanceChannel::DocumentsHandedOver);

    // The later launch finds the socket held by another user: it sends no
    // paths there.
    const Result toAStranger = std::async(std::launch::async, [name = running.ServerName(), otherUser] {
                                   InstanceChannel laterLaunch(name);
                                   laterLaunch.SetOwnUserForTests(otherUser);
                                   return laterLaunch.HandOver({"/tmp/g"}, Patience);
                               }).get();
    QCOMPARE(toAStranger, Result::Unreachable);

    // The running instance is reached by another user: it takes nothing.
    running.SetOwnUserForTests(otherUser);
    std::future<Result> fromAStranger = HandOverFromAnotherThread(running.ServerName(), {"/tmp/h"});
    QTRY_VERIFY_WITH_TIMEOUT(Finished(fromAStranger), Patience);
    QCOMPARE(fromAStranger.get(), Result::Unreachable);
    QCOMPARE(handedOver.count(), 0);
}

void InstanceChannelTest::malformedFramesAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray oversized;
    QDataStream(&oversized, QIODevice::WriteOnly) << quint32{InstanceChannel::MaxFrameBytes + 1};
    const QByteArray valid = InstanceChannel::EncodeFrame({"/tmp/c"});
    QByteArray foreignMagic = valid;
    foreignMagic[sizeof(quint32)] = 'X';

    QTest::newRow("oversized length") << oversized;
    QTest::newRow("foreign magic") << foreignMagic;
    QTest::newRow("garbage payload") << FrameOf("not a document list");
    QTest::newRow("bytes beyond the frame") << valid + QByteArray("extra");
}

void InstanceChannelTest::malformedFramesAreDropped()
{
    QFETCH(QByteArray, bytes);
    InstanceChannel running(UniqueServerName());
    QVERIFY(running.Listen());
    QSignalSpy handedOver(&running, &InstanceChannel::DocumentsHandedOver);

    std::future<bool> closedWithoutAnswer = SendRawFromAnotherThread(running.ServerName(), bytes);
    QTRY_VERIFY_WITH_TIMEOUT(Finished(closedWithoutAnswer), Patience);
    QVERIFY(closedWithoutAnswer.get());
    QCOMPARE(handedOver.count(), 0);

    // The listener still serves a proper hand-over afterwards.
    std::future<Result> taken = HandOverFromAnotherThread(running.ServerName(), {"/tmp/d"});
    QTRY_COMPARE_WITH_TIMEOUT(handedOver.count(), 1, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(Finished(taken), Patience);
    QCOMPARE(taken.get(), Result::Taken);
}

void InstanceChannelTest::stalledConnectionIsDropped()
{
    InstanceChannel running(UniqueServerName());
    running.SetIdleTimeoutForTests(10);
    QVERIFY(running.Listen());
    QSignalSpy handedOver(&running, &InstanceChannel::DocumentsHandedOver);

    const QByteArray frame = InstanceChannel::EncodeFrame({"/tmp/i"});
    std::future<bool> closedWithoutAnswer = SendRawFromAnotherThread(running.ServerName(), frame.chopped(1));
    QTRY_VERIFY_WITH_TIMEOUT(Finished(closedWithoutAnswer), Patience);
    QVERIFY(closedWithoutAnswer.get());
    QCOMPARE(handedOver.count(), 0);
}

void InstanceChannelTest::argumentsBecomeAbsolutePaths()
{
    const QString here = QDir::currentPath();
    QCOMPARE(InstanceChannel::AbsolutePaths({"image.bin", "/srv/x.cfg", "file:///srv/my%20file.txt", ""}),
             (QStringList{QDir(here).filePath("image.bin"), "/srv/x.cfg", "/srv/my file.txt"}));
}

void InstanceChannelTest::defaultNameLiesInAFolderOnlyTheUserCanReach()
{
    const QFileInfo socket(InstanceChannel::DefaultServerName());
    QVERIFY(socket.isAbsolute());
    QVERIFY(socket.fileName().startsWith(QStringLiteral("ostrel-")));
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(socket.path()).permissions() & others, QFile::Permissions());
}

void InstanceChannelTest::nameIsKeyedByDisplayAndNeedsARuntimeFolder_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("key");
    QTest::newRow("X11") << QStringList{"DISPLAY=:0"} << "x11-_0";
    QTest::newRow("another X11 display") << QStringList{"DISPLAY=:1"} << "x11-_1";
    QTest::newRow("remote X11") << QStringList{"DISPLAY=localhost:10.0"} << "x11-localhost_10.0";
    QTest::newRow("Wayland before X11") << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}
                                        << "wayland-wayland-0";
    QTest::newRow("no display: the session") << QStringList{"XDG_SESSION_ID=c2"} << "session-c2";
    QTest::newRow("nothing") << QStringList{} << "nodisplay";
    QTest::newRow("no way out of the folder") << QStringList{"DISPLAY=../../x"} << "x11-.._.._x";
}

void InstanceChannelTest::nameIsKeyedByDisplayAndNeedsARuntimeFolder()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, key);
    QProcessEnvironment variables;
    for (const QString& variable : environment)
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    QCOMPARE(InstanceChannel::SessionKey(variables), key);

    const QFileInfo name(InstanceChannel::ServerNameFor(QStringLiteral("/run/user/7"), key));
    QCOMPARE(name.path(), QStringLiteral("/run/user/7"));
    QCOMPARE(name.fileName(), QStringLiteral("ostrel-%1-%2").arg(getuid()).arg(key));

    // Without the private folder there is no channel, rather than one in a
    // folder that other users share.
    QVERIFY(InstanceChannel::ServerNameFor(QString(), key).isEmpty());
    InstanceChannel none(InstanceChannel::ServerNameFor(QString(), key));
    QCOMPARE(none.HandOver({"/tmp/j"}), Result::NoInstance);
    QVERIFY(!none.Listen());
}

QTEST_GUILESS_MAIN(InstanceChannelTest)

#include "InstanceChannelTest.moc"
