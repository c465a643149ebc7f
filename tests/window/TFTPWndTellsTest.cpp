// What the transfer window tells while a transfer runs and after it, on the
// simulated clock and network: bytes, rate and time left in the user's
// locale, what it waits for (a name, the server, repeats, the final wait),
// the outcome's figures and digests, the record, which side a failure came
// from, Run Again, and what a new window takes from the one in front.

#include "WindowFixture.h"

#include "platform/gui/MenuBarModel.h"
#include "support/TftpPackets.h"
#include "window/TransferDetailsDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QtTest>

using namespace ostrel;
using namespace ostrel::test;
namespace pk = ostrel::testsupport::packets;

namespace {

// One million "a": a file of many blocks with published digests.
const std::string MillionA(1000000, 'a');
// Both digests are compared as lowercase hex, first inside the error field's accessible
// description and then as lines of the details record, so a change in how the window writes
// digests fails both checks.
const QString MillionASha256 = QStringLiteral("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
const QString MillionAMd5 = QStringLiteral("7707d6ae4e027c70eea2a935c2296f21");
// Separates the meter's parts; it is also pasted unescaped into the patterns below and used to
// split the meter text, which works because neither the spaces nor the middle dot mean anything
// special in a regular expression.
const QString Dot = QStringLiteral(" \u00B7 ");

// A number as the locale writes one with a decimal: "12.4" or "12,4".
QString Decimal(const QLocale& locale)
{
    // Builds a pattern fragment rather than a number: for en_US it gives \d+\.\d and for de_DE
    // \d+,\d; the decimal point is escaped because a bare "." would match any character and let a
    // wrongly formatted number pass.
    return QStringLiteral("\\d+") + QRegularExpression::escape(locale.decimalPoint()) + QStringLiteral("\\d");
}

// Fails the current test with the text and the pattern side by side, which QCOMPARE cannot do for
// a regular expression.
void ExpectMatch(const QString& text, const QString& pattern)
{
    // Anchoring at both ends makes the whole text match, so extra words before or after a correct
    // fragment still fail.
    const QRegularExpression expression(QStringLiteral("^") + pattern + QStringLiteral("$"));
    QVERIFY2(expression.match(text).hasMatch(), qPrintable(text + QStringLiteral("  !~  ") + pattern));
}

}  // namespace

// Each test gets a fresh WindowWorld from init and drops it in cleanup, so windows, the simulated
// clock, the server's files and its request log never carry over from one test to the next.
class TFTPWndTellsTest : public QObject {
    Q_OBJECT

private slots:
    // Expected strings such as "1,000,000 bytes" and "512.0 kB" are written for US English, so the
    // default locale is pinned before any test runs.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { world_ = std::make_unique<WindowWorld>(); }
    void cleanup()
    {
        world_.reset();
        // The locale rows of the running-transfer test change the default with
        // QLocale::setDefault; restoring it here keeps a German row from changing the numbers the
        // tests after it expect.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void runningTransferTellsBytesRateAndTimeLeft_data();
    void runningTransferTellsBytesRateAndTimeLeft();
    void waitingIsSaidInPlainWords();
    void nothingListeningIsToldWhileTryingAndAtTheEnd();
    void successTellsFiguresDigestsAndRecord();
    void failureSaysWhichSideAndWhereItStopped_data();
    void failureSaysWhichSideAndWhereItStopped();
    void finishedTransferRunsAgain();
    void newWindowTakesTheServerButNotThePassword();
    void textModeIsShown();
    void hintSaysWhatIsMissing_data();
    void hintSaysWhatIsMissing();
    void changeShowsWithinAFractionOfASecond();
    void titleTellsTheState_data();
    void titleTellsTheState();
    void sameTitlesAreNumberedInTheWindowMenu();

private:
    std::unique_ptr<WindowWorld> world_;
};

void TFTPWndTellsTest::runningTransferTellsBytesRateAndTimeLeft_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QLocale>("locale");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("send, en_US") << true << us;
    QTest::newRow("send, de_DE") << true << german;
    QTest::newRow("receive, en_US") << false << us;
    QTest::newRow("receive, de_DE") << false << german;
}

void TFTPWndTellsTest::runningTransferTellsBytesRateAndTimeLeft()
{
    QFETCH(bool, send);
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    // 4000 blocks of 512 bytes is 2,048,000 bytes, shown as "2.0 MB"; at 500 blocks a second it
    // needs about 8 s, so it is still running after three ticks and the time left fits the 0:0
    // pattern.
    const std::string content = pk::Pattern(4000 * 512);
    ProbeWnd* w = world_->ReadyToTransfer(send, "fw.bin", content);
    world_->world.SetLatency(1);  // 500 blocks a second
    w->StartBtn()->click();
    world_->Tick(3);

    QVERIFY(Shown(w->MeterFld()));
    const QString number = Decimal(locale);
    // A send knows its size; a plain receive does not (no size option).
    if (send) {
        // A send's meter reads, for example, "12.4 kB of 2.0 MB · 250.0 kB/s · 0:07 left" under
        // en_US and "12,4 kB of 2,0 MB · …" under de_DE; the figure after "of" takes the locale's
        // decimal point too.
        ExpectMatch(w->MeterFld()->text(),
                    number + " kB of 2" + QRegularExpression::escape(locale.decimalPoint()) + "0 MB" + Dot + number +
                        " kB/s" + Dot + "0:0\\d left");
    } else {
        ExpectMatch(w->MeterFld()->text(), number + " kB" + Dot + number + " kB/s");
    }
    // About 256 kB/s: 500 blocks of 512 bytes a second.
    const QString rate = w->MeterFld()->text().section(Dot, 1, 1).section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const double kilobytesPerSecond = locale.toDouble(rate, &ok);
    // 500 blocks of 512 bytes is 256,000 bytes a second; the range 200 to 300 leaves room for the
    // rate's averaging while still failing a wrong unit or a rate ten times off.
    QVERIFY2(ok && kilobytesPerSecond > 200 && kilobytesPerSecond < 300, qPrintable(rate));
    QVERIFY(w->OutputFld()->text().startsWith(send ? "Sent block " : "Received block "));
}

void TFTPWndTellsTest::waitingIsSaidInPlainWords()
{
    // A name the resolver takes a while for.
    world_->world.AddName("tftp.lan", ServerAddress);
    // The 5000 ms delay keeps the lookup unanswered for the first ticks, so the window is seen in
    // the waiting state before any packet goes out.
    world_->world.SetLookupDelay(5000);
    world_->server.SetFile("one.txt", "a single short block");
    ProbeWnd* w = world_->ReadyToReceive("one.txt");
    w->AddressFld()->setText(QStringLiteral("tftp.lan"));
    w->StartBtn()->click();
    world_->Tick();
    QCOMPARE(w->OutputFld()->text(), QStringLiteral("Looking up \u201Ctftp.lan\u201D\u2026"));
    // Not the full or busy bar of a transfer under way: nothing has moved.
    QCOMPARE(w->TransferPBar()->maximum(), 1);
    QCOMPARE(w->TransferPBar()->value(), 0);

    // The name is found at 5 s and the single block comes at once: the
    // final wait, until 8 s. The counter tells the one block in.
    world_->Tick(5);
    QCOMPARE(w->OutputFld()->text(), QStringLiteral("Received block 1"));
    QCOMPARE(w->MeterFld()->text(), QStringLiteral("Finishing: the last block is in\u2026"));
    QCOMPARE(w->TransferPBar()->maximum(), 0);
    world_->Tick(2);
    QCOMPARE(w->ErrorFld()->text(), QStringLiteral("Transfer completed successfully"));

    // A server that does not answer: the window says so, and counts the repeats.
    ProbeWnd* silent = world_->ReadyToSend("fw.bin", pk::Pattern(2000));
    silent->AddressFld()->setText(QStringLiteral("10.0.0.9"));
    silent->StartBtn()->click();
    world_->Tick();
    // Before the first repeat the meter stays empty; the repeat count appears only once the window
    // has sent the request again.
    QCOMPARE(silent->OutputFld()->text(), QStringLiteral("Waiting for the server to answer\u2026"));
    QCOMPARE(silent->MeterFld()->text(), QString());
    QCOMPARE(silent->TransferPBar()->value(), 0);
    world_->Tick(6);
    // The count reads "2 of 5" after six more ticks, so changing the repeat interval or the number
    // of repeats changes this expectation.
    QCOMPARE(silent->MeterFld()->text(), QStringLiteral("No answer from the server, trying again (2 of 5)"));
    // It ends telling no transfer that never took place.
    world_->Tick(12);
    QCOMPARE(silent->ErrorFld()->text(), QStringLiteral("Error: No response from server."));
    // With no transfer having taken place, the help tag adds nothing to the outcome line: the two
    // are equal.
    QCOMPARE(silent->ErrorFld()->accessibleDescription(), silent->ErrorFld()->text());
}

void TFTPWndTellsTest::nothingListeningIsToldWhileTryingAndAtTheEnd()
{
    // The computer is there, its TFTP server not yet: each request is
    // answered with ICMP port unreachable. The window keeps trying for as
    // long as ever, and says why nothing answers.
    const std::string device = "192.0.2.77";
    // The peer's handler answers each request at port 69 with an ICMP port unreachable sent back
    // to the port the request came from, as a host with no TFTP server would.
    world_->world.AddPeer(device, 69, [this, device](const sim::SentDatagram& request) {
        world_->world.AnswerUnreachable(request.fromPort, device, 69);
    });
    ProbeWnd* w = world_->ReadyToSend("fw.bin", pk::Pattern(2000));
    w->AddressFld()->setText(QString::fromStdString(device));
    w->StartBtn()->click();
    world_->Tick(7);
    // The tick counts match those of the silent server above, showing that an unreachable answer
    // does not shorten the repeats; only the wording changes.
    QCOMPARE(w->MeterFld()->text(),
             QStringLiteral("Nothing listens on UDP port 69 at 192.0.2.77 yet; trying again (2 of 5)"));
    world_->Tick(12);
    QCOMPARE(w->ErrorFld()->text(),
             QStringLiteral("Error: No response from server. The computer at 192.0.2.77 answered that nothing "
                            "listens on UDP port 69."));
}

void TFTPWndTellsTest::successTellsFiguresDigestsAndRecord()
{
    world_->server.SetFile("image.bin", MillionA);
    ProbeWnd* w = world_->ReadyToReceive("image.bin");
    // A small loss rate on a file of about 1,954 blocks makes repeats happen, which the record
    // must then list under "No answer: sent again from block".
    world_->world.SetDropRate(0.005, 3);  // a lossy network: repeats go in the record
    w->StartBtn()->click();
    // Polls until the status leaves Running, with 1000 ticks as a cap so a stuck transfer fails
    // the comparison below rather than hanging the test.
    for (int polls = 0; w->State().status == WindowState::StatusRunning && polls < 1000; ++polls)
        world_->Tick();
    QCOMPARE(w->ErrorFld()->text(), QStringLiteral("Transfer completed successfully"));
    // Matches, for example, "1.0 MB in 4.2 s · 238.1 kB/s", or "1:05" in place of the seconds for
    // a longer run; the lossy network makes the exact time unknown.
    ExpectMatch(w->MeterFld()->text(), "1\\.0 MB in (\\d\\.\\d s|\\d+:\\d\\d)" + Dot + "\\d+\\.\\d kB/s");
    QVERIFY(w->ErrorFld()->accessibleDescription().contains("SHA-256: " + MillionASha256 + "\nMD5: " + MillionAMd5));

    QVERIFY(Shown(w->DetailsBtn()) && w->DetailsBtn()->isEnabled());
    w->DetailsBtn()->click();
    TransferDetailsDialog* details = w->DetailsDialog();
    QVERIFY(details && details->isVisible());
    const QString record = details->Text();
    // Port 3456 is the one the simulated server answers from, and "1,000,000 bytes" relies on the
    // US locale set for the whole test case.
    for (const QString& line :
         {"SHA-256: " + MillionASha256, "MD5: " + MillionAMd5, QStringLiteral("Request sent to 10.0.0.2 port 69"),
          QStringLiteral("The server answered from 10.0.0.2 port 3456"),
          QStringLiteral("No answer: sent again from block "), QStringLiteral("Ended: success, 1,000,000 bytes")}) {
        QVERIFY2(record.contains(line), qPrintable(line));
    }
    QVERIFY(record.contains(QStringLiteral("Receive ")) && record.contains(QStringLiteral("binary mode")));
    details->CopyButton()->click();
    // Copy puts the record on the clipboard as the exact text the dialog shows.
    QCOMPARE(QGuiApplication::clipboard()->text(), record);
}

void TFTPWndTellsTest::failureSaysWhichSideAndWhereItStopped_data()
{
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<bool>("intoMissingFolder");
    QTest::addColumn<bool>("serverFallsSilent");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("details");
    // Whether the help tag tells what the transfer ran with: only when one
    // took place.
    QTest::addColumn<bool>("ran");
    // Asks for a file the server lacks, so the server's own error ends it before any data moves.
    QTest::newRow("the server's error") << "missing.bin" << false << false << "Error: The server says: File not found."
                                        << "Nothing was transferred \u00B7 TFTP error 1" << false;
    // The local path lies in a folder that does not exist, so the failure is on this computer's
    // side and names the file there.
    QTest::newRow("this computer's file")
        << "fw.bin" << true << false
        << "Error: Couldn't open file (\u201Cfw.bin\u201D on this computer: No such file or directory)"
        << "Nothing was transferred" << false;
    // The network goes quiet after 1,000 blocks, 512,000 bytes shown as "512.0 kB"; block 1,001 is
    // the one it was waiting for.
    QTest::newRow("the server falls silent") << "fw.bin" << false << true << "Error: No response from server."
                                             << "Stopped at 512.0 kB (block 1,001)" << true;
}

void TFTPWndTellsTest::failureSaysWhichSideAndWhereItStopped()
{
    QFETCH(QString, remoteName);
    QFETCH(bool, intoMissingFolder);
    QFETCH(bool, serverFallsSilent);
    QFETCH(QString, outcome);
    QFETCH(QString, details);
    QFETCH(bool, ran);
    world_->server.SetFile("fw.bin", pk::Pattern(4000 * 512));
    ProbeWnd* w = world_->Open();
    w->TypeBBtn(WindowState::DirectionReceive)->click();
    // The folder "gone" is never created, so opening the file to save into fails at the start.
    const std::filesystem::path local =
        intoMissingFolder ? world_->files / "gone" / "fw.bin" : world_->files / remoteName.toStdString();
    world_->AnswerFileDialogs(world_->FileAt(local));
    w->FileBtn()->click();
    w->AddressFld()->setText(ServerAddress);
    w->StartBtn()->click();
    if (serverFallsSilent) {
        // 1,000 blocks in, the network goes quiet.
        world_->world.SetLatency(1);
        // Advancing the clock 1 ms at a time stops at the first moment 1,000 blocks are in, so the
        // drop begins at that block and the figure in the meter is exact.
        while (w->Transfer()->Snapshot().bytesMoved < 1000 * 512)
            world_->world.Advance(1);
        // A drop rate of 1.0 loses every datagram from here on, so the receive can only end
        // through its repeats running out.
        world_->world.SetDropRate(1.0, 1);
    }
    // Twenty ticks cover the longest row, the repeats after the server falls silent; the other
    // rows end sooner.
    world_->Tick(20);
    QCOMPARE(w->ErrorFld()->text(), outcome);
    QCOMPARE(w->MeterFld()->text(), details);
    const QString help = w->ErrorFld()->accessibleDescription();
    QVERIFY2(help.startsWith(outcome), qPrintable(help));
    // "Plain transfer" in the help tag tells what the transfer ran with, so it appears only in the
    // row where blocks moved.
    QCOMPARE(help.contains(QStringLiteral("Plain transfer")), ran);
}

void TFTPWndTellsTest::finishedTransferRunsAgain()
{
    MenuBarModel* menus = MenuBarModel::Instance();
    ProbeWnd* w = world_->ReadyToSend("fw.bin", pk::Pattern(3000));
    w->StartBtn()->click();
    // Menu items take their enabling from this pass, so it must run before each check; while the
    // transfer runs Run Again is dimmed.
    menus->RunEnablingPass();
    QVERIFY(!Item("FileRunAgain")->Enabled());
    world_->Tick();
    QCOMPARE(w->ErrorFld()->text(), QStringLiteral("Transfer completed successfully"));
    QVERIFY(Shown(w->RunAgainBtn()) && w->RunAgainBtn()->isEnabled());
    menus->RunEnablingPass();
    QVERIFY(Item("FileRunAgain")->Enabled());
    QCOMPARE(Item("FileRunAgain")->Action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));

    // The same transfer again, by the menu and by the strip's button.
    QVERIFY(menus->Choose("FileRunAgain"));
    // Choosing the item starts the same transfer at once; the window is running again without a
    // new Start.
    QCOMPARE(w->State().status, int(WindowState::StatusRunning));
    world_->Tick();
    w->RunAgainBtn()->click();
    world_->Tick();
    QCOMPARE(w->ErrorFld()->text(), QStringLiteral("Transfer completed successfully"));
    // Three requests and three completed transfers: the first Start, the menu's Run Again and the
    // strip's button.
    QCOMPARE(world_->server.Requests().size(), std::size_t(3));
    QCOMPARE(world_->server.CompletedTransfers(), 3);
}

void TFTPWndTellsTest::newWindowTakesTheServerButNotThePassword()
{
    ProbeWnd* first = world_->ReadyToSend("fw.bin", "data");
    first->PasswordFld()->setText(QStringLiteral("secret"));
    ProbeWnd* second = world_->Open();
    // The second window takes the first window's server address but starts with an empty password.
    QCOMPARE(second->AddressFld()->Text(), QString::fromLatin1(ServerAddress));
    QCOMPARE(second->PasswordFld()->Text(), QString());
}

void TFTPWndTellsTest::textModeIsShown()
{
    MenuBarModel* menus = MenuBarModel::Instance();
    ProbeWnd* w = world_->ReadyToSend("notes.txt", "line\n");
    QVERIFY(!Shown(w->ModeFld()));
    // Choose carries the value to select, here the text mode, rather than toggling an item.
    QVERIFY(menus->Choose("OptionsTransferType", WindowState::ModeText));
    QVERIFY(Shown(w->ModeFld()));
    QCOMPARE(w->ModeFld()->text(), QStringLiteral("Text mode"));
    QVERIFY(menus->Choose("OptionsTransferType", WindowState::ModeBinary));
    QVERIFY(!Shown(w->ModeFld()));
}

void TFTPWndTellsTest::hintSaysWhatIsMissing_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("remote");  // typed on the server's side; empty: none
    QTest::addColumn<QString>("hint");
    const QString then = QStringLiteral(" Then press Start.");
    const QString sendFile = QStringLiteral("Choose the file to send with File..., or drop it here.");
    const QString saveFile = QStringLiteral("Choose where to save the file with File....");
    const QString address = QStringLiteral("Type the server's address. ");
    const QString notAPort = QStringLiteral("\u201C%1\u201D is not a port: a port is a number from 1 to 65535.");
    // Each row gives the hint expected for what has been filled in; Start is enabled exactly when
    // the hint begins with "Press Start".
    QTest::newRow("send, nothing yet") << true << "" << false << "" << address + sendFile + then;
    QTest::newRow("receive, nothing yet")
        << false << "" << false << ""
        << address + "Type the name of the file to receive, as the server knows it. " + saveFile + then;
    QTest::newRow("receive, server and name typed") << false << ServerAddress << false << "r1.cfg" << saveFile + then;
    // A name on the server of only a space counts as none, so the hint asks for it even though a
    // local file is set.
    QTest::newRow("send, name on the server erased") << true << ServerAddress << true << " "
                                                     << "Type the file's name on the server." + then;
    // 99999 is above 65535 and the next row's 0 is below 1; both get the same message with the
    // typed port quoted.
    QTest::newRow("port too large") << true << "127.0.0.1:99999" << true << "" << notAPort.arg("99999") + then;
    QTest::newRow("port 0") << true << "127.0.0.1:0" << true << "" << notAPort.arg("0") + then;
    QTest::newRow("port not a number") << true << "router.lan:tftp" << true << "" << notAPort.arg("tftp") + then;
    QTest::newRow("colon without a port")
        << true << "router.lan:" << true << ""
        << "Type the port after the colon (a number from 1 to 65535), or leave the colon out." + then;
    QTest::newRow("port without a host") << true << ":69" << true << ""
                                         << "Type the server's name or address before the port." + then;
    // The hint gives an example of the closed form, with the brackets around the address and the
    // port after them.
    QTest::newRow("IPv6 not closed") << true << "[2001:db8::7:69" << true << ""
                                     << "Close the IPv6 address with \u201C]\u201D before the port "
                                        "([2001:db8::7]:6969)." +
            then;
    QTest::newRow("IPv6 with its port") << true << "[2001:db8::7]:6969" << true << ""
                                        << "Press Start to send \u201Cfw.bin\u201D to [2001:db8::7]:6969.";
    QTest::newRow("IPv6 alone") << true << "2001:db8::7" << true << ""
                                << "Press Start to send \u201Cfw.bin\u201D to 2001:db8::7.";
    QTest::newRow("name and port") << true << "router.lan:6969" << true << ""
                                   << "Press Start to send \u201Cfw.bin\u201D to router.lan:6969.";
}

void TFTPWndTellsTest::hintSaysWhatIsMissing()
{
    QFETCH(bool, send);
    QFETCH(QString, address);
    QFETCH(bool, withFile);
    QFETCH(QString, remote);
    QFETCH(QString, hint);
    ProbeWnd* w = world_->Open();
    if (!send)
        w->TypeBBtn(WindowState::DirectionReceive)->click();
    if (withFile)
        w->SetSendFile(world_->MakeFile("fw.bin", "data"));
    if (!remote.isEmpty())
        w->RemoteFld()->setText(remote);
    w->AddressFld()->setText(address);

    QCOMPARE(w->HintFld()->text(), hint);
    QVERIFY(Shown(w->HintFld()));
    QCOMPARE(w->StartBtn()->isEnabled(), hint.startsWith(QStringLiteral("Press Start")));
    // The drop area's help follows the direction too.
    QCOMPARE(w->FileDropper()->toolTip().startsWith(QStringLiteral("Drop a file to send here.")), send);
    // However long the hint, it is read whole in the window.
    QVERIFY(w->HintFld()->height() >= w->HintFld()->heightForWidth(w->HintFld()->width()));
    QVERIFY(w->centralWidget()->rect().contains(w->HintFld()->geometry()));
}

void TFTPWndTellsTest::changeShowsWithinAFractionOfASecond()
{
    // Blocks move from the first milliseconds on; the strip says so well
    // before a second has passed.
    ProbeWnd* w = world_->ReadyToSend("fw.bin", pk::Pattern(4000 * 512));
    world_->world.SetLatency(1);
    w->StartBtn()->click();
    // Two update periods give the progress updater at least one chance to write the strip after
    // the first blocks have moved.
    world_->world.Advance(2 * ProgressUpdater::PeriodMs);
    QVERIFY2(w->OutputFld()->text().startsWith(QStringLiteral("Sent block ")), qPrintable(w->OutputFld()->text()));
    QVERIFY(!w->MeterFld()->text().isEmpty());
    QVERIFY(w->TransferPBar()->value() > 0);
}

void TFTPWndTellsTest::titleTellsTheState_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("title");  // a pattern
    QTest::newRow("ready") << true << "ready"
                           << "TFTP Send: fw\\.bin";
    QTest::newRow("sending") << true << "running"
                             << "\u25B6 [1-9]\\d? % \u00B7 TFTP Send: fw\\.bin";
    // A plain receive has no size, so its title carries no percentage.
    QTest::newRow("receiving, size untold") << false << "running"
                                            << "\u25B6 TFTP Receive: fw\\.bin";
    QTest::newRow("done") << true << "succeeded"
                          << "\u2713 TFTP Send: fw\\.bin";
    QTest::newRow("failed") << false << "failed"
                            << "\u2717 TFTP Receive: fw\\.bin";
}

void TFTPWndTellsTest::titleTellsTheState()
{
    QFETCH(bool, send);
    QFETCH(QString, state);
    QFETCH(QString, title);
    ProbeWnd* w = world_->ReadyToTransfer(send, "fw.bin", pk::Pattern(4000 * 512));
    if (state == "failed")
        w->AddressFld()->setText(QStringLiteral("10.0.0.9"));
    if (state != "ready") {
        world_->world.SetLatency(1);
        w->StartBtn()->click();
        // One tick leaves a 4000-block transfer running; twenty let the send finish or the silent
        // address's repeats run out.
        world_->Tick(state == "running" ? 1 : 20);
    }
    ExpectMatch(w->windowTitle(), title);
}

void TFTPWndTellsTest::sameTitlesAreNumberedInTheWindowMenu()
{
    ProbeWnd* first = world_->ReadyToSend("fw.bin", "data");
    ProbeWnd* second = world_->ReadyToSend("fw.bin", "data");
    ProbeWnd* other = world_->ReadyToSend("cfg.txt", "data");
    QCOMPARE(first->windowTitle(), QStringLiteral("TFTP Send: fw.bin"));
    // A second window with the same title gets " (2)", and the number stays after the state mark
    // is added in front, as the check after the transfer shows.
    QCOMPARE(second->windowTitle(), QStringLiteral("TFTP Send: fw.bin (2)"));
    QCOMPARE(other->windowTitle(), QStringLiteral("TFTP Send: cfg.txt"));
    second->StartBtn()->click();
    world_->Tick();
    QCOMPARE(second->windowTitle(), QStringLiteral("\u2713 TFTP Send: fw.bin (2)"));

    // The Window menu shows them as their title bars do.
    Window_Methods::EnableWindowMenu();
    QStringList entries;
    // Items of the window list are read by index until Item returns null, collecting each caption.
    for (int i = 0; MenuItem* entry = Item(QStringLiteral("WindowWindowSelection"), i); ++i)
        entries << entry->Caption();
    QVERIFY2(entries.contains(second->windowTitle()) && entries.contains(first->windowTitle()),
             qPrintable(entries.join(" | ")));
}

QTEST_MAIN(TFTPWndTellsTest)
#include "TFTPWndTellsTest.moc"
