// The transfer window's controller on the simulated clock and network: each
// state's look, every transition, the progress and outcome texts, Stop and
// close with their question, starting again, server texts as plain text, and
// windows transferring side by side.

#include "WindowFixture.h"

#include "platform/gui/ApplicationQuit.h"
#include "platform/gui/DialogAnswerer.h"
#include "platform/gui/MenuBarModel.h"
#include "report/ServerText.h"
#include "support/TftpPackets.h"

#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <cerrno>

using namespace ostrel;
using namespace ostrel::test;
namespace pk = ostrel::testsupport::packets;

namespace {

// Expected tool tips of the Start button; the disabled one is the start text with the reason for
// the dimming appended after a blank line.
const QString StartHelp = QStringLiteral("This will start the transfer.");
const QString DisabledHelp = StartHelp +
    QStringLiteral("\n\nIt is disabled because you have not chosen a file, named it on the server or "
                   "set an address.");
const QString StopHelp = QStringLiteral("This will abort the transfer in progress.");
const QString CloseHelp = QStringLiteral("This will close the window.");
// Outcome text of a transfer that ended well; Finished prefixes it with "outcome: " as LookOf
// does.
const QString Succeeded = QStringLiteral("Transfer completed successfully");

// Everything the state decides, one entry per aspect, so that a comparison
// names what differs.
QStringList LookOf(const TFTP_Wnd& w)
{
    // Dimmed only when every settings control is locked: address and password read-only, and the
    // file button, file field and both type buttons disabled.
    const bool dimmed = w.AddressFld()->isReadOnly() && w.PasswordFld()->isReadOnly() && !w.FileBtn()->isEnabled() &&
        !w.FileFld()->isEnabled() && !w.TypeBBtn(0)->isEnabled() && !w.TypeBBtn(1)->isEnabled();
    // Usable needs all the same controls open; any mix of locked and open gives "partly dimmed",
    // so a half-applied state shows up as its own entry in a comparison.
    const bool usable = !w.AddressFld()->isReadOnly() && !w.PasswordFld()->isReadOnly() && w.FileBtn()->isEnabled() &&
        w.FileFld()->isEnabled() && w.TypeBBtn(0)->isEnabled() && w.TypeBBtn(1)->isEnabled();
    // The caption as read, without its mnemonic's mark.
    QStringList look{QString(w.StartBtn()->text()).remove('&'), w.StartBtn()->isEnabled() ? "enabled" : "disabled",
                     w.StartBtn()->toolTip(),
                     dimmed       ? "dimmed"
                         : usable ? "usable"
                                  : "partly dimmed"};
    // The bar, progress and outcome entries are appended only while shown, always in this order,
    // so the expected lists below leave out the ones that must be hidden.
    if (Shown(w.TransferPBar()))
        look << "bar";
    if (Shown(w.OutputFld()))
        look << "progress";
    if (Shown(w.ErrorFld()))
        look << "outcome: " + w.ErrorFld()->text();
    // The title leads with the state's mark; how far a running transfer is
    // varies with the moment, and is told apart elsewhere.
    static const QRegularExpression percent(QStringLiteral("^\u25B6 \\d+ % \u00B7 "));
    // The running percentage is cut out of the title, so "▶ 42 % · TFTP Send: fw.bin" compares as
    // "▶ TFTP Send: fw.bin" at any moment of the transfer.
    look << QString(w.windowTitle()).replace(percent, QStringLiteral("\u25B6 "));
    return look;
}

// Nothing to start: Start is disabled with the reason in its tip, the settings are open, nothing
// else is shown, and the title carries no mark.
QStringList Idle(const QString& title)
{
    return {"Start", "disabled", DisabledHelp, "usable", title};
}
// All that a start needs is set: the same as Idle but with Start enabled and the plain start tip.
QStringList Ready(const QString& title)
{
    return {"Start", "enabled", StartHelp, "usable", title};
}
// While running, the Start button reads "Stop...", every setting is locked, bar and progress are
// shown, and the title leads with ▶.
QStringList Running(const QString& title)
{
    return {"Stop...", "enabled", StopHelp, "dimmed", "bar", "progress", "\u25B6 " + title};
}
// After success the button closes the window, the settings stay locked, bar and progress are
// hidden, the outcome is shown and the title leads with ✓.
QStringList Finished(const QString& title)
{
    return {"Close", "enabled", CloseHelp, "dimmed", "outcome: " + Succeeded, "\u2713 " + title};
}
// `asItRan`: the window is set up as the failed transfer ran, and its title
// carries the failure's mark.
QStringList Failed(const QString& reason, const QString& title, bool startEnabled = true, bool asItRan = true)
{
    // A failure opens the settings again for another try; with startEnabled false the tip falls
    // back to DisabledHelp, and with asItRan false the title loses its ✗ while the outcome stays.
    return {"Start",  startEnabled ? "enabled" : "disabled", startEnabled ? StartHelp : DisabledHelp,
            "usable", "outcome: Error: " + reason,           asItRan ? "\u2717 " + title : title};
}

// The user's stop: the outcome without "Error: ".
QStringList Stopped(const QString& outcome, const QString& title)
{
    // Laid out like Failed, except that the outcome text has no "Error: " prefix.
    return {"Start", "enabled", StartHelp, "usable", "outcome: " + outcome, "\u2717 " + title};
}

const QString SendTitle = QStringLiteral("TFTP Send: fw.bin");

}  // namespace

// Each test gets a new WindowWorld from init and loses it in cleanup, so windows, server files,
// dialog answers and the simulated clock never carry over between tests or data rows.
class TFTPWndControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Fixed to en_US so grouped numbers in the texts are predictable; progressShowsTheBlockCounter
    // changes it per row and sets it back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { world_ = std::make_unique<WindowWorld>(); }
    void cleanup() { world_.reset(); }

    void startFollowsFileAndAddress();
    void failedWindowKeepsItsOutcomeWhileSettingsChange();
    void transferEndsFinished_data();
    void transferEndsFinished();
    void transferEndsFailed_data();
    void transferEndsFailed();
    void progressShowsTheBlockCounter_data();
    void progressShowsTheBlockCounter();
    void stopAsksFirst_data();
    void stopAsksFirst();
    void stopAfterTheEndKeepsTheOutcome_data();
    void stopAfterTheEndKeepsTheOutcome();
    void stopQuestionClosesWhenTheTransferEnds();
    void closeDuringATransferAsksFirst_data();
    void closeDuringATransferAsksFirst();
    void closeWithoutATransferAsksNothing_data();
    void closeWithoutATransferAsksNothing();
    void startAgainReplacesTheEndedTransfer();
    void serverTextIsShownAsPlainText();
    void serverTextIsMadeSafeToShow_data();
    void serverTextIsMadeSafeToShow();
    void windowsTransferSideBySide();
    void fasterTransferIsChosenPerWindowAndShowsTheGrant();
    void progressCountsGrantedBlocksOfTheToldSize();

private:
    std::unique_ptr<WindowWorld> world_;
};

void TFTPWndControllerTest::startFollowsFileAndAddress()
{
    ProbeWnd* w = world_->Open();
    QCOMPARE(LookOf(*w), Idle("TFTP Send: No file selected"));

    // The address prompt is a placeholder, not an address.
    w->SetSendFile(world_->MakeFile("fw.bin", "data"));
    QCOMPARE(LookOf(*w), Idle(SendTitle));
    // A single typed character already counts as an address and enables Start.
    QTest::keyClicks(w->AddressFld(), QStringLiteral("r"));
    QCOMPARE(LookOf(*w), Ready(SendTitle));

    // Switching to receive drops the chosen send file: the title falls back to "No file selected"
    // and Start is disabled again.
    w->TypeBBtn(WindowState::DirectionReceive)->click();
    QCOMPARE(LookOf(*w), Idle("TFTP Receive: No file selected"));
}

void TFTPWndControllerTest::failedWindowKeepsItsOutcomeWhileSettingsChange()
{
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "data");
    // The placeholder's wording typed in as real text does not resolve, so one tick is enough to
    // fail.
    w->AddressFld()->setText(QStringLiteral("Server Name or Address"));
    w->StartBtn()->click();
    world_->Tick();
    const QString reason = QStringLiteral("Couldn't resolve address");
    QCOMPARE(LookOf(*w), Failed(reason, SendTitle));

    // Clearing the address disables Start and removes the ✗ from the title, but the outcome stays
    // on show.
    w->AddressFld()->clear();
    QCOMPARE(LookOf(*w), Failed(reason, SendTitle, false, false));
    w->AddressFld()->setText(ServerAddress);
    QCOMPARE(LookOf(*w), Failed(reason, SendTitle, true, false));
    w->TypeBBtn(WindowState::DirectionReceive)->click();
    QCOMPARE(LookOf(*w), Failed(reason, "TFTP Receive: No file selected", false, false));
    // The window's status stays Failed through every change of settings; only the look follows
    // them.
    QCOMPARE(w->State().status, WindowState::StatusFailed);
}

void TFTPWndControllerTest::transferEndsFinished_data()
{
    QTest::addColumn<bool>("send");
    QTest::newRow("send") << true;
    QTest::newRow("receive") << false;
}

void TFTPWndControllerTest::transferEndsFinished()
{
    QFETCH(bool, send);
    // 3 × 512 + 100 = 1636 bytes: three full blocks and a short fourth one, whose short size ends
    // the transfer.
    const std::string content = pk::Pattern(3 * 512 + 100);
    ProbeWnd* w = world_->ReadyToTransfer(send, "fw.bin", content);
    const QString title = w->windowTitle();
    QCOMPARE(title, QString(send ? "TFTP Send: fw.bin" : "TFTP Receive: fw.bin"));

    w->StartBtn()->click();
    QCOMPARE(LookOf(*w), Running(title));
    // The progress poll repeats while the transfer runs and is switched off once it has ended.
    QCOMPARE(w->ProgressUpdater()->Mode(), Timer::ModeMultiple);
    // The receiving side lingers one retransmission period before it is done.
    world_->Tick(4);
    QCOMPARE(LookOf(*w), Finished(title));
    QCOMPARE(w->ProgressUpdater()->Mode(), Timer::ModeOff);
    // A send is checked by the file the server stored; a receive by the file written into the
    // world's files folder.
    if (send)
        QCOMPARE(world_->server.File("fw.bin").value_or(""), content);
    else
        QCOMPARE(testsupport::TempDir::ReadFile(world_->files / "fw.bin"), content);

    // Only closing is left, and it asks nothing.
    QPointer<ProbeWnd> guard(w);
    // After success the button reads Close; the window goes by deferred deletion, which
    // sendPostedEvents carries out here so that the QPointer becomes null.
    w->StartBtn()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QVERIFY(world_->dialogs.Messages().empty());
}

void TFTPWndControllerTest::transferEndsFailed_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("reason");
    // ticks is how many ticks pass until the failure shows: one for a server error or an
    // unresolved name, and eighteen before an unanswered address is given up.
    QTest::newRow("server error") << false << ServerAddress << 1 << "The server says: File not found.";
    QTest::newRow("no response") << true << "10.0.0.9" << 18 << "No response from server.";
    QTest::newRow("address does not resolve") << true << "Server Name or Address" << 1 << "Couldn't resolve address";
}

void TFTPWndControllerTest::transferEndsFailed()
{
    QFETCH(bool, send);
    QFETCH(QString, address);
    QFETCH(int, ticks);
    QFETCH(QString, reason);
    ProbeWnd* w = send ? world_->ReadyToSend("fw.bin", "data") : world_->ReadyToReceive("fw.bin");
    w->AddressFld()->setText(address);
    const QString title = w->windowTitle();
    w->StartBtn()->click();

    // One tick short of the failure the window still looks Running, so the failure shows on
    // exactly the expected tick; with ticks equal to 1 this checks the look right after the click.
    world_->Tick(ticks - 1);
    QCOMPARE(LookOf(*w), Running(title));
    world_->Tick();
    QCOMPARE(LookOf(*w), Failed(reason, title));
    QCOMPARE(w->ProgressUpdater()->Mode(), Timer::ModeOff);
}

void TFTPWndControllerTest::progressShowsTheBlockCounter_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("total");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // A send of a known size counts against its total, grouped by the locale: "4,000" in en_US and
    // "4.000" in de_DE; a receive has no total to show.
    QTest::newRow("send, en_US") << true << us << " of 4,000";
    QTest::newRow("send, de_DE") << true << german << " of 4.000";
    QTest::newRow("receive, en_US") << false << us << "";
}

void TFTPWndControllerTest::progressShowsTheBlockCounter()
{
    QFETCH(bool, send);
    QFETCH(QLocale, locale);
    QFETCH(QString, total);
    QLocale::setDefault(locale);
    // 4000 × 512 bytes make exactly 4000 full blocks for a send; a receive gets no block count at
    // the start (FileBlocks is 0).
    const std::string content = pk::Pattern(4000 * 512);
    ProbeWnd* w = world_->ReadyToTransfer(send, "fw.bin", content);
    QCOMPARE(FileBlocks(*w), std::int64_t(send ? 4000 : 0));
    world_->world.SetLatency(1);  // 500 blocks a second
    w->StartBtn()->click();
    world_->Tick(3);
    world_->world.SetDropRate(1.0, 1);  // the network goes quiet: the counter stands
    world_->Tick();

    // A receive's counter awaits the next block: one more than those in.
    const std::int64_t block = w->Transfer()->Snapshot().lastBlock - (send ? 0 : 1);
    // Between 1000 and 4000 the counter is four digits long and the transfer is still under way,
    // so both the grouping and a partial count are tested.
    QVERIFY2(block > 1000 && block < 4000, qPrintable(QString::number(block)));
    const QString counted = locale.toString(static_cast<qlonglong>(block));
    // A locale's text that is longer than the bare digits shows that a group separator was put in.
    QVERIFY(counted.size() > QString::number(block).size());  // grouped
    QCOMPARE(w->OutputFld()->text(), (send ? "Sent block " : "Received block ") + counted + total);
    if (send) {
        QCOMPARE(w->TransferPBar()->maximum(), 4000);
        QCOMPARE(w->TransferPBar()->value(), int(block));
    } else {
        // With no known total the bar gets no range: its maximum stays 0.
        QCOMPARE(w->TransferPBar()->maximum(), 0);
    }
    // Sets the default locale back so the tests that follow see en_US again.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TFTPWndControllerTest::stopAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TFTPWndControllerTest::stopAsksFirst()
{
    QFETCH(bool, yes);
    // 2000 blocks at a latency of 1 last well past the question, so the transfer is still running
    // when it is asked.
    const std::string content = pk::Pattern(2000 * 512);
    ProbeWnd* w = world_->ReadyToSend("fw.bin", content);
    world_->world.SetLatency(1);
    w->StartBtn()->click();
    world_->Tick();
    // Sets the answer for the questions that follow: true picks Stop Transfer and false picks
    // Continue, judging by how each branch below goes on.
    world_->AnswerQuestions(yes);

    w->StartBtn()->click();
    // Exactly one question is asked, and it is the abort question.
    QCOMPARE(world_->Messages(), QStringList{AbortQuestion});
    const MessageDialogRequest& question = world_->dialogs.Messages().front();
    // Its buttons say what they do, the safe one is the default (the action
    // button), and it warns.
    QCOMPARE(question.actionCaption, QStringLiteral("Continue"));
    QCOMPARE(question.alternateCaption, QStringLiteral("Stop Transfer"));
    QVERIFY(question.alternateVisible && !question.cancelVisible);
    QCOMPARE(question.icon, DialogIcon::Caution);
    // It names the window and the file, for Close All may ask of several.
    QCOMPARE(question.title, SendTitle);
    QVERIFY2(question.explanation.contains(QStringLiteral("fw.bin")), qPrintable(question.explanation));
    // With No the transfer goes on untouched and ends whole on the server.
    if (!yes) {
        QCOMPARE(LookOf(*w), Running(SendTitle));
        world_->Tick(4);
        QCOMPARE(LookOf(*w), Finished(SendTitle));
        QCOMPARE(world_->server.File("fw.bin").value_or(""), content);
        return;
    }
    // With Yes the window is Idle and ready at once, but the stop's outcome only appears on the
    // next poll, and the server keeps no file.
    QCOMPARE(w->State().status, WindowState::StatusIdle);
    QCOMPARE(LookOf(*w), Ready(SendTitle));
    world_->Tick();
    QCOMPARE(LookOf(*w), Stopped("Stopped. The server may keep a partial file named \u201Cfw.bin\u201D.", SendTitle));
    QVERIFY(!world_->server.File("fw.bin"));
}

void TFTPWndControllerTest::stopAfterTheEndKeepsTheOutcome_data()
{
    QTest::addColumn<QString>("when");
    // The three timings: the transfer finishes on the network before the question is asked but no
    // tick has polled it; it ends inside the dialog and a tick polls it; or it ends inside the
    // dialog with no tick.
    QTest::newRow("ended before the question") << "before";
    QTest::newRow("ended and seen while the question was open") << "seen";
    QTest::newRow("ended unseen while the question was open") << "unseen";
}

void TFTPWndControllerTest::stopAfterTheEndKeepsTheOutcome()
{
    QFETCH(QString, when);
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "small");
    w->StartBtn()->click();
    if (when == "before")
        world_->world.RunUntilIdle();  // done, but not yet seen by a tick
    world_->dialogs.SetMessageAnswer([&](const MessageDialogRequest&) {
        // A real dialog keeps the event loop, and so the transfer and the
        // poll, running.
        if (when != "before")
            world_->world.RunUntilIdle();
        if (when == "seen")
            world_->Tick();
        // The alternate button is the one captioned Stop Transfer in stopAsksFirst.
        return DialogButton::Alternate;  // Stop Transfer
    });

    w->StartBtn()->click();
    QCOMPARE(world_->Messages(), QStringList{AbortQuestion});
    // The transfer had already succeeded, so the late Stop Transfer answer has nothing left to
    // abort.
    QCOMPARE(w->Transfer()->Snapshot().stage, TransferStage::Succeeded);
    // "Stop Transfer" leaves the outcome on show at once, and the poll
    // keeps it.
    QCOMPARE(LookOf(*w), Finished(SendTitle));
    world_->Tick();
    QCOMPARE(LookOf(*w), Finished(SendTitle));
    QCOMPARE(world_->server.File("fw.bin").value_or(""), std::string("small"));
}

void TFTPWndControllerTest::stopQuestionClosesWhenTheTransferEnds()
{
    // Four blocks at a latency of 100 leave the transfer running while the real dialog opens, and
    // two ticks finish it.
    ProbeWnd* w = world_->ReadyToSend("fw.bin", pk::Pattern(4 * 512));
    world_->world.SetLatency(100);
    w->StartBtn()->click();
    // The real question, as the user sees it.
    DialogAnswerer* responder = DialogAnswerer::Install(nullptr);
    QString defaultCaption;
    QString escapeCaption;
    auto icon = QMessageBox::NoIcon;
    bool closedItself = false;
    // A zero-delay timer fires inside the modal box's own event loop; it reads the buttons and
    // icon, lets the transfer end, and rejects the box itself only if the window failed to close
    // it, so that the test never hangs.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        defaultCaption = box->defaultButton()->text();
        escapeCaption = box->escapeButton()->text();
        icon = box->icon();
        world_->Tick(2);  // the transfer ends, and the window sees it
        closedItself = QApplication::activeModalWidget() == nullptr;
        if (!closedItself)
            box->reject();
    });
    // This click blocks in the modal loop until the box closes.
    w->StartBtn()->click();
    DialogAnswerer::Install(responder);

    QVERIFY(closedItself);
    QCOMPARE(defaultCaption, QStringLiteral("Continue"));
    QCOMPARE(escapeCaption, QStringLiteral("Continue"));
    // The Caution icon of the request shows on the real box as QMessageBox::Warning.
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(LookOf(*w), Finished(SendTitle));
    QCOMPARE(world_->server.File("fw.bin").value_or(""), pk::Pattern(4 * 512));
}

void TFTPWndControllerTest::closeDuringATransferAsksFirst_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    // Six rows: each of the three ways of closing, answered Yes and then No.
    for (const char* how : {"close box", "File > Close", "Quit"}) {
        QTest::addRow("%s, Yes", how) << how << true;
        QTest::addRow("%s, No", how) << how << false;
    }
}

void TFTPWndControllerTest::closeDuringATransferAsksFirst()
{
    QFETCH(QString, how);
    QFETCH(bool, yes);
    const std::string content = pk::Pattern(2000 * 512);
    QPointer<ProbeWnd> w = world_->ReadyToSend("fw.bin", content);
    world_->world.SetLatency(1);
    w->StartBtn()->click();
    world_->Tick();
    world_->AnswerQuestions(yes);
    int exits = 0;
    // Replaces the exit handler with a counter so that Quit does not end the test process; the
    // previous handler is restored before any check can fail.
    const auto previousExit = ApplicationQuit::SetExitHandlerForTests([&exits](int) { ++exits; });

    if (how == "close box")
        w->close();
    else if (how == "File > Close")
        QVERIFY(MenuBarModel::Instance()->Choose("FileClose"));
    else
        ApplicationQuit::Request();
    ApplicationQuit::SetExitHandlerForTests(previousExit);
    QCOMPARE(world_->Messages(), QStringList{AbortQuestion});
    // Only Quit answered with Yes asks the application to exit, and it does so exactly once.
    QCOMPARE(exits, how == "Quit" && yes ? 1 : 0);

    if (yes) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        // The transfer is gone with its socket, once its loop has run the
        // teardown: nothing more goes out.
        world_->world.Advance(0);
        QVERIFY(world_->world.BoundPorts().empty());
        // Empties the log of sent datagrams, so that the ten ticks after it must add nothing.
        world_->world.TakeSent();
        world_->Tick(10);
        QVERIFY(world_->world.TakeSent().empty());
        // The closed window is also gone from the list of open windows.
        QVERIFY(Window_Methods::WindowArray.empty());
        return;
    }
    QVERIFY(!w.isNull() && w->isVisible());
    QCOMPARE(LookOf(*w), Running(SendTitle));
    world_->Tick(4);
    QCOMPARE(LookOf(*w), Finished(SendTitle));
}

void TFTPWndControllerTest::closeWithoutATransferAsksNothing_data()
{
    QTest::addColumn<QString>("state");
    // Five states in which no transfer runs, so closing must not ask anything.
    for (const char* state : {"idle", "ready", "failed", "finished", "stopped, not yet failed"})
        QTest::newRow(state) << state;
}

void TFTPWndControllerTest::closeWithoutATransferAsksNothing()
{
    QFETCH(QString, state);
    QPointer<ProbeWnd> w;
    if (state == "idle") {
        w = world_->Open();
    } else if (state == "stopped, not yet failed") {
        w = world_->ReadyToSend("fw.bin", pk::Pattern(2000 * 512));
        world_->world.SetLatency(1);
        w->StartBtn()->click();
        world_->Tick();
        world_->AnswerQuestions(true);
        w->StartBtn()->click();
        QCOMPARE(w->State().status, WindowState::StatusIdle);
    } else {
        w = world_->ReadyToSend("fw.bin", "data");
        if (state == "failed")
            w->AddressFld()->setText(QStringLiteral("Server Name or Address"));
        if (state != "ready") {
            w->StartBtn()->click();
            world_->Tick();
        }
    }
    // Counts the questions already asked, such as the stop question above, so that only a question
    // asked by closing would make the counts differ.
    const auto asked = world_->dialogs.Messages().size();

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QCOMPARE(world_->dialogs.Messages().size(), asked);
}

void TFTPWndControllerTest::startAgainReplacesTheEndedTransfer()
{
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "first choice");
    // An address that never answers; as in the "no response" row, it fails after eighteen ticks.
    w->AddressFld()->setText(QStringLiteral("10.0.0.9"));
    w->StartBtn()->click();
    world_->world.Advance(1);
    std::weak_ptr<TFTP_Base> old;
    // Visit hands over the running TFTP_Base; a weak_ptr watches it without keeping it alive.
    w->Transfer()->Visit([&old](TFTP_Base& transfer) { old = transfer.weak_from_this(); });
    world_->world.Advance(0);
    // After the loop has run, the first transfer is alive and connected.
    QVERIFY(old.lock() && old.lock()->IsConnected());
    world_->Tick(18);
    QCOMPARE(w->State().status, WindowState::StatusFailed);

    // New settings for the second try.
    w->SetSendFile(world_->MakeFile("cfg.txt", "second choice"));
    w->AddressFld()->setText(ServerAddress);
    w->PasswordFld()->setText(QStringLiteral("s3cret"));
    // Transfer type 1 sends its request in netascii mode, as checked below.
    QVERIFY(MenuBarModel::Instance()->Choose("OptionsTransferType", 1));
    w->StartBtn()->click();
    world_->world.Advance(0);
    // The ended transfer is let go of: nothing holds it any more.
    QVERIFY(old.expired());
    world_->Tick();

    QCOMPARE(LookOf(*w), Finished("TFTP Send: cfg.txt"));
    // The last request made to the server carries the new file, password and mode.
    const auto& request = world_->server.Requests().back();
    QCOMPARE(request.fileName, std::string("cfg.txt"));
    QCOMPARE(request.password, std::string("s3cret"));
    QCOMPARE(request.mode, std::string("netascii"));
    QCOMPARE(world_->server.File("cfg.txt").value_or(""), std::string("second choice"));
}

void TFTPWndControllerTest::serverTextIsShownAsPlainText()
{
    // The text looks like HTML and runs past 300 characters, so it tests both plain display and
    // wrapping.
    const std::string text = "<b>Denied</b> by policy <a href=\"x\">see</a>, " + std::string(300, 'x');
    const std::string errorServer = "10.0.0.3";
    // A peer on port 69 answers every datagram with an error packet carrying code 2 and the text,
    // sent from port 4000 back to the sender's port.
    world_->world.AddPeer(errorServer, 69, [&](const sim::SentDatagram& d) {
        world_->world.Inject(errorServer, 4000, d.fromPort, pk::Error(2, text));
    });
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "data");
    // Kept so that the window can later be checked to have returned to this size after a short
    // outcome.
    const QSize firstSize = w->size();
    w->AddressFld()->setText(QString::fromStdString(errorServer));
    w->StartBtn()->click();
    world_->Tick();

    QLabel* outcome = w->ErrorFld();
    const QString whole = "Error: The server says: " + QString::fromStdString(text);
    QCOMPARE(outcome->text(), whole);
    // Plain text shows the server's tags as written rather than rendering them.
    QCOMPARE(outcome->textFormat(), Qt::PlainText);
    // A long text is read whole: it wraps, the window grows to its lines,
    // and the figures follow under it.
    QVERIFY(outcome->wordWrap());
    // The label is at least as tall as its wrapped text needs, so no line is cut off, and the long
    // text takes more than three lines.
    QVERIFY(outcome->height() >= outcome->heightForWidth(outcome->width()));
    QVERIFY(outcome->height() > 3 * outcome->fontMetrics().height());
    // The figures field sits below the outcome and still inside the central widget, so growing the
    // window kept it in view.
    QVERIFY(outcome->geometry().bottom() < w->MeterFld()->geometry().top());
    QVERIFY(w->centralWidget()->rect().contains(w->MeterFld()->geometry()));
    // The help tag repeats it, shown as sent.
    QVERIFY(outcome->accessibleDescription().startsWith(whole));
    // In the tool tip the tags appear as entities, so they show as sent rather than as markup, and
    // the long tail is kept whole.
    QVERIFY(outcome->toolTip().contains("&lt;b&gt;Denied&lt;/b&gt;"));
    QVERIFY(outcome->toolTip().contains(QString(300, 'x')));
    QVERIFY(!outcome->toolTip().contains("<b>"));

    // A short one takes its one line, and the window its first size.
    w->AddressFld()->setText(QStringLiteral("Server Name or Address"));
    w->StartBtn()->click();
    world_->Tick();
    QCOMPARE(outcome->text(), QStringLiteral("Error: Couldn't resolve address"));
    QVERIFY(outcome->height() < 2 * outcome->fontMetrics().height());
    QCOMPARE(w->size(), firstSize);
}

void TFTPWndControllerTest::serverTextIsMadeSafeToShow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // U+FFFD stands in for every character that is removed.
    const QString bad(QChar::ReplacementCharacter);
    // Expected outcomes: valid UTF-8 is kept; an invalid byte, other control characters, the
    // direction override and the tag character each become U+FFFD; CR, LF, tab and the line
    // separator each become one space; text stops at a zero byte.
    QTest::newRow("UTF-8") << QByteArray("Datei nicht gefunden \xC3\xBC")
                           << QString::fromUtf8("Datei nicht gefunden \u00FC");
    QTest::newRow("invalid UTF-8") << QByteArray("bad \xFF byte") << "bad " + bad + " byte";
    QTest::newRow("line breaks and tabs") << QByteArray("one\r\ntwo\tthree") << "one  two three";
    QTest::newRow("other control characters") << QByteArray("bell\x07\x1B[2J") << "bell" + bad + bad + "[2J";
    QTest::newRow("direction override") << QByteArray("txt.\xE2\x80\xAE"
                                                      "exe")
                                        << "txt." + bad + "exe";
    QTest::newRow("tag character, line separator") << QByteArray("a\xF3\xA0\x80\x81"
                                                                 "b\xE2\x80\xA8"
                                                                 "c")
                                                   << "a" + bad + "b c";
    // The explicit length of 17 keeps the bytes after the zero in the array, so the cut at the
    // zero is made by ForDisplay.
    QTest::newRow("ends at the zero byte") << QByteArray("Disk full\0padding", 17) << "Disk full";
}

void TFTPWndControllerTest::serverTextIsMadeSafeToShow()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // toStdString keeps the embedded zero, so ForDisplay sees every byte.
    QCOMPARE(ServerText::ForDisplay(bytes.toStdString()), shown);
}

void TFTPWndControllerTest::windowsTransferSideBySide()
{
    // Three contents of 1500 blocks each, differing in their last argument; c has seven extra
    // bytes, so its last block is short.
    const std::string a = pk::Pattern(1500 * 512, 1);
    const std::string b = pk::Pattern(1500 * 512, 2);
    const std::string c = pk::Pattern(1500 * 512 + 7, 3);
    ProbeWnd* stopped = world_->ReadyToSend("a.bin", a);
    // A QPointer, because closing deletes this window.
    QPointer<ProbeWnd> closed = world_->ReadyToSend("b.bin", b);
    ProbeWnd* goesOn = world_->ReadyToSend("c.bin", c);
    world_->world.SetLatency(1);
    for (ProbeWnd* w : {stopped, closed.data(), goesOn})
        w->StartBtn()->click();
    world_->Tick();
    // One Yes answers both of the questions that follow.
    world_->AnswerQuestions(true);

    stopped->StartBtn()->click();
    closed->close();
    // Each window asks its own question, and the third window runs on as if untouched.
    QCOMPARE(world_->Messages(), (QStringList{AbortQuestion, AbortQuestion}));
    QCOMPARE(LookOf(*goesOn), Running("TFTP Send: c.bin"));
    world_->Tick();
    QCOMPARE(LookOf(*stopped),
             Stopped("Stopped. The server may keep a partial file named \u201Ca.bin\u201D.", "TFTP Send: a.bin"));
    QCOMPARE(LookOf(*goesOn), Running("TFTP Send: c.bin"));
    world_->Tick(3);
    QCOMPARE(LookOf(*goesOn), Finished("TFTP Send: c.bin"));
    QCOMPARE(world_->server.File("c.bin").value_or(""), c);
    QVERIFY(!world_->server.File("a.bin"));
    QVERIFY(!world_->server.File("b.bin"));
    // Only c reached the server complete; the stopped and the closed sends left no file.
    QCOMPARE(world_->server.CompletedTransfers(), 1);
}

void TFTPWndControllerTest::fasterTransferIsChosenPerWindowAndShowsTheGrant()
{
    MenuBarModel* menus = MenuBarModel::Instance();
    // The server grants blocks of 1000 bytes, four at a time, as the outcome later reports.
    world_->server.GrantOptions(1000, 4);
    world_->server.SetFile("big.bin", std::string(10000, 'b'));
    ProbeWnd* w = world_->ReadyToReceive("big.bin");
    // The enabling pass updates the menu items' enabled and checked state for the window in front.
    menus->RunEnablingPass();
    QVERIFY(Item("OptionsFasterTransfer")->Enabled());
    QVERIFY(!Item("OptionsFasterTransfer")->Checked());
    QVERIFY(menus->Choose("OptionsFasterTransfer"));
    menus->RunEnablingPass();
    QVERIFY(Item("OptionsFasterTransfer")->Checked());

    // A new window takes the choice of the window in front.
    ProbeWnd* second = world_->Open();
    // The new window started with the front window's choice switched on.
    QVERIFY(second->Negotiate());
    // Brings the first window back to the front so that it is the one that runs next.
    WindowList::BringToFront(w);

    // The server tells the size: the receive counts blocks of the size it
    // granted, of a known total, and the outcome says what was used.
    w->StartBtn()->click();
    world_->world.Advance(1);
    QCOMPARE(world_->server.Requests().size(), std::size_t(1));
    // The window asks for 1468-byte blocks; the grant of 1000 is what the receive then uses.
    QCOMPARE(world_->server.Requests().back().options.at("blksize"), std::string("1468"));
    world_->Tick(5);  // a receive waits a period after its last block
    QCOMPARE(w->ErrorFld()->text(), QStringLiteral("Transfer completed successfully"));
    QVERIFY(w->ErrorFld()->accessibleDescription().startsWith(QStringLiteral(
        "Transfer completed successfully\n\nNegotiated: blocks of 1000 bytes, 4 at a time.\n\nSHA-256: ")));
    QCOMPARE(QFile(QString::fromStdString((world_->files / "big.bin").string())).size(), 10000);

    // While a password is typed the choice is dimmed and the request plain.
    w->PasswordFld()->setText(QStringLiteral("pw"));
    menus->RunEnablingPass();
    QVERIFY(!Item("OptionsFasterTransfer")->Enabled());
    w->StartBtn()->click();  // Close: the finished window goes
    ProbeWnd* withPassword = world_->ReadyToReceive("big.bin");
    // Negotiate() gives a reference, which is set directly past the dimmed menu item; even so, the
    // request with a password carries no options.
    withPassword->Negotiate() = true;
    withPassword->PasswordFld()->setText(QStringLiteral("pw"));
    withPassword->StartBtn()->click();
    world_->world.Advance(1);
    QCOMPARE(world_->server.Requests().size(), std::size_t(2));
    QVERIFY(world_->server.Requests().back().options.empty());
    QCOMPARE(world_->server.Requests().back().password, std::string("pw"));
    world_->Tick(5);
    QVERIFY(withPassword->ErrorFld()->accessibleDescription().startsWith(
        QStringLiteral("Transfer completed successfully\n\nPlain transfer: a request with a password carries no "
                       "options.\n\nSHA-256: ")));
}

void TFTPWndControllerTest::progressCountsGrantedBlocksOfTheToldSize()
{
    // Blocks of 1000 bytes make a 10000-byte file exactly 10 blocks, hence " of 10" and a bar
    // maximum of 10.
    world_->server.GrantOptions(1000, 1);
    world_->server.SetFile("big.bin", std::string(10000, 'b'));
    world_->world.SetLatency(400);  // a block a round trip: several polls
    ProbeWnd* w = world_->ReadyToReceive("big.bin");
    w->Negotiate() = true;
    w->StartBtn()->click();
    // Three polls in, at least one block has arrived, so the bar has moved.
    world_->Tick(3);
    QVERIFY(w->OutputFld()->text().startsWith(QStringLiteral("Received block ")));
    QVERIFY(w->OutputFld()->text().endsWith(QStringLiteral(" of 10")));
    QCOMPARE(w->TransferPBar()->maximum(), 10);
    QVERIFY(w->TransferPBar()->value() > 0);
}

QTEST_MAIN(TFTPWndControllerTest)
#include "TFTPWndControllerTest.moc"
