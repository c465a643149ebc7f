// The desktop notice at the end of a transfer, on the simulated clock and
// network, through the notification seam (no desktop is reached): told only
// for a transfer that ran long, ended on its own and whose window the user
// is not in, with the outcome; its Show brings the window back.

#include "WindowFixture.h"

#include "support/TftpPackets.h"
#include "support/gui/NoticeRecorder.h"
#include "window/TransferDetailsDialog.h"

#include <QtTest>

using namespace ostrel;
using namespace ostrel::test;
namespace pk = ostrel::testsupport::packets;

namespace {

// 40 blocks: 8 s at 100 ms each way, a fraction of a second at 1 ms.
const std::string Content = pk::Pattern(40 * 512);
constexpr int SlowLatencyMs = 100;
constexpr int FastLatencyMs = 1;
const QString Title = QStringLiteral("TFTP Send: fw.bin");
// An address where no server answers: the send fails after its repeats.
constexpr const char* SilentAddress = "10.0.0.9";
// Bounds on the ticks a transfer may take.
constexpr int MaxTicks = 60;
constexpr int TicksBeforeStop = 6;

void Activate(QWidget* window)
{
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
}

}  // namespace

class TFTPWndNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        world_ = std::make_unique<WindowWorld>();
        notices_ = std::make_unique<NoticeRecorder>();
    }
    void cleanup()
    {
        notices_.reset();
        world_.reset();
    }

    void endIsToldWhenTheUserIsElsewhere_data();
    void endIsToldWhenTheUserIsElsewhere();
    void showAfterTheWindowClosedDoesNothing();

private:
    // Runs the transfer until the window shows its outcome (after a Stop,
    // the poll that follows does).
    void RunToTheEnd(ProbeWnd* w)
    {
        const auto ended = [w] {
            return w->State().status == WindowState::StatusSucceeded || w->State().status == WindowState::StatusFailed;
        };
        for (int ticks = 0; !ended() && ticks < MaxTicks; ++ticks)
            world_->Tick();
        QVERIFY(ended());
    }

    std::unique_ptr<WindowWorld> world_;
    std::unique_ptr<NoticeRecorder> notices_;
};

void TFTPWndNoticeTest::endIsToldWhenTheUserIsElsewhere_data()
{
    QTest::addColumn<QString>("ending");  // "success", "failure" or "stopped"
    QTest::addColumn<int>("latency");
    // Where the user is as it ends: "elsewhere" (another window), "window",
    // "its record", or "minimised" (the window is).
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("summary");  // the notice's; empty: none
    const QString done = QStringLiteral("Transfer completed");
    QTest::newRow("long success, user elsewhere") << "success" << SlowLatencyMs << "elsewhere" << done;
    QTest::newRow("long failure, user elsewhere")
        << "failure" << SlowLatencyMs << "elsewhere" << QStringLiteral("Transfer failed");
    QTest::newRow("long success, window minimised") << "success" << SlowLatencyMs << "minimised" << done;
    QTest::newRow("short success, user elsewhere") << "success" << FastLatencyMs << "elsewhere" << QString();
    QTest::newRow("long success, user in the window") << "success" << SlowLatencyMs << "window" << QString();
    QTest::newRow("long success, user in its record") << "success" << SlowLatencyMs << "its record" << QString();
    QTest::newRow("stopped after a long run, user elsewhere") << "stopped" << SlowLatencyMs << "elsewhere" << QString();
}

void TFTPWndNoticeTest::endIsToldWhenTheUserIsElsewhere()
{
    QFETCH(QString, ending);
    QFETCH(int, latency);
    QFETCH(QString, user);
    QFETCH(QString, summary);
    ProbeWnd* w = world_->ReadyToSend("fw.bin", Content);
    if (ending == "failure")
        w->AddressFld()->setText(QString::fromLatin1(SilentAddress));
    ProbeWnd* other = world_->Open();
    world_->world.SetLatency(latency);
    Activate(w);
    w->StartBtn()->click();

    if (user == "elsewhere" || user == "minimised")
        Activate(other);
    if (user == "minimised")
        w->showMinimized();
    if (user == "its record") {
        w->ShowDetails();
        Activate(w->DetailsDialog());
    }
    if (ending == "stopped") {
        world_->Tick(TicksBeforeStop);
        world_->AnswerQuestions(true);
        w->StartBtn()->click();
    }
    RunToTheEnd(w);

    if (summary.isEmpty()) {
        QCOMPARE(notices_->Notices().size(), std::size_t{0});
        return;
    }
    QCOMPARE(notices_->Notices().size(), std::size_t{1});
    const NoticeRecorder::Notice& notice = notices_->Notices().front();
    QCOMPARE(notice.summary, summary);
    // The window's name, then its outcome and figures.
    const QStringList lines = notice.body.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), Title);
    QCOMPARE(lines.value(1), w->ErrorFld()->text());
    QCOMPARE(lines.value(2), w->MeterFld()->text());

    notice.show();
    QTRY_VERIFY(w->isActiveWindow());
    QVERIFY(!w->isMinimized());
}

void TFTPWndNoticeTest::showAfterTheWindowClosedDoesNothing()
{
    QPointer<ProbeWnd> w = world_->ReadyToSend("fw.bin", Content);
    ProbeWnd* other = world_->Open();
    world_->world.SetLatency(SlowLatencyMs);
    w->StartBtn()->click();
    Activate(other);
    RunToTheEnd(w);
    QCOMPARE(notices_->Notices().size(), std::size_t{1});

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    notices_->Notices().front().show();
    QVERIFY(other->isActiveWindow());
}

QTEST_MAIN(TFTPWndNoticeTest)
#include "TFTPWndNoticeTest.moc"
