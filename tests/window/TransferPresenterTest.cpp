// What the transfer window shows, from its state and its transfer's
// snapshot, without a widget: the Start button and what Return presses,
// dimming, which parts of the strip show and what they say, the bar and the
// title; the hints that say what is missing before Start, the outcome's
// help tag, and the name the save dialog proposes.

#include "window/TransferPresenter.h"

#include <QLocale>
#include <QtTest>

#include <optional>

using namespace ostrel;

namespace {

using State = TransferWindowState;

// A window set up to send fw.bin (2,048,000 bytes: 4,000 blocks) to the
// server, or to receive it.
State ReadyTo(int direction)
{
    // Only the window's state is filled in here, with no transfer behind it; each field names
    // fw.bin, so rows can compare the title, the hints and the record against that one name.
    State state;
    state.setUp.direction = direction;
    state.setUp.address = QStringLiteral("10.0.0.2");
    state.setUp.remote = QStringLiteral("fw.bin");
    state.setUp.fileName = "fw.bin";
    state.setUp.localName = QStringLiteral("fw.bin");
    state.setUp.localPath = QStringLiteral("/files/fw.bin");
    state.shownName = QStringLiteral("fw.bin");
    // A send knows its size from the chosen file: 4,000 blocks of 512 make 2,048,000 bytes. A
    // receive starts with 0, since only the server can tell the size.
    state.fileBytes = direction == State::DirectionSend ? 4000 * 512 : 0;
    return state;
}

// Copying setUp into ranAs keeps the transfer as it ran. Later edits to setUp leave ranAs alone,
// which the failed-then-edited rows and the record depend on.
State Started(State state)
{
    state.status = State::StatusRunning;
    state.ranAs = state.setUp;
    return state;
}

// Goes through Started so that ranAs is filled before the status becomes an end status, as it
// would be for a window that really ran.
State Ended(State state, int status)
{
    state = Started(std::move(state));
    state.status = status;
    return state;
}

// serverAnswered is set, so the progress line counts blocks instead of waiting. bytesMoved follows
// the block count: 1,000 blocks give 512,000 bytes.
TransferSnapshot Answered(bool receiving, std::int64_t lastBlock)
{
    TransferSnapshot transfer;
    transfer.stage = TransferStage::Running;
    transfer.receiving = receiving;
    transfer.serverAnswered = true;
    transfer.blockSize = 512;
    transfer.lastBlock = lastBlock;
    transfer.bytesMoved = lastBlock * 512;
    transfer.remoteName = "fw.bin";
    return transfer;
}

// The origin decides how the outcome reads. A server error is shown as "Error: The server says:
// …", while a stop by the user becomes "Stopped".
TransferSnapshot Failed(FailureOrigin origin, const std::string& text)
{
    TransferSnapshot transfer;
    transfer.stage = TransferStage::Failed;
    transfer.origin = origin;
    transfer.errorText = text;
    transfer.remoteName = "fw.bin";
    return transfer;
}

// What a row checks, one entry per aspect, so that a failure names the
// aspect that differs.
QStringList LookOf(const TransferView& view)
{
    // Visible parts are listed in the fixed order below, so an expected row names them in that
    // same order, joined by ", ".
    QStringList shown;
    const std::pair<const char*, bool> parts[] = {
        {"bar", view.bar.visible},
        {"progress", view.progress.visible},
        {"outcome", view.outcome.visible},
        {"meter", view.meter.visible},
        {"hint", view.hint.visible},
        {"details", view.details.visible},
        {"run again", view.runAgain.visible},
        {"mode", view.modeShown},
    };
    for (const auto& [name, visible] : parts) {
        if (visible)
            shown << QString::fromLatin1(name);
    }
    // This is indexed by int(view.byDefault), so its order has to match the order of that enum's
    // values.
    const char* byDefault[] = {"Start", "Run Again", "Details"};
    // The mnemonic '&' is dropped from the caption, so "&Start" compares as "Start". After that
    // come the button's state, dimmed or usable, the Return target, the visible parts and the
    // title.
    QStringList look{QString(view.start.caption).remove('&') + (view.start.enabled ? " enabled" : " disabled"),
                     view.dimmed ? "dimmed" : "usable", QStringLiteral("Return: ") + byDefault[int(view.byDefault)],
                     shown.join(", "), view.title};
    // The bar's numbers join the look only while it shows, so hidden rows do not depend on a range
    // nobody sees.
    if (view.bar.visible)
        look << QStringLiteral("bar %1 of %2").arg(view.bar.value).arg(view.bar.maximum);
    // Progress, outcome and hint texts follow in this order, each one only if visible. That is why
    // each row ends with the texts of its visible lines.
    for (const TransferView::Line* line : {&view.progress, &view.outcome, &view.hint}) {
        if (line->visible)
            look << line->text;
    }
    return look;
}

}  // namespace

// QTest data columns need these types registered as metatypes before QFETCH can read them back.
Q_DECLARE_METATYPE(ostrel::TransferWindowState)
Q_DECLARE_METATYPE(std::optional<ostrel::TransferSnapshot>)

class TransferPresenterTest : public QObject {
    Q_OBJECT

private slots:
    // Fixing the locale to US English makes numbers group with commas, as in "1,000" and
    // "8,589,934,593", whatever machine runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void showsWhatTheStateCallsFor_data();
    void showsWhatTheStateCallsFor();
    void hugeFilesFitTheBar();
    void startActsOnTheState();
    void missingStepsAreNamedInTheFormsOrder_data();
    void missingStepsAreNamedInTheFormsOrder();
    void outcomeHelpTellsNamesOptionsAndDigests_data();
    void outcomeHelpTellsNamesOptionsAndDigests();
    void recordDescribesTheTransferAsItRan();
    void saveDialogProposesTheServersLastPart_data();
    void saveDialogProposesTheServersLastPart();
};

void TransferPresenterTest::showsWhatTheStateCallsFor_data()
{
    // Each row gives a window state, maybe a transfer snapshot, and the look expected from LookOf.
    QTest::addColumn<State>("state");
    QTest::addColumn<std::optional<TransferSnapshot>>("transfer");
    QTest::addColumn<QStringList>("look");
    const QString send = QStringLiteral("TFTP Send: fw.bin");
    const QString disabledStart = QStringLiteral("Start disabled");

    // A blank state has neither an address nor a file, so Start stays disabled. The hint names
    // both steps, and the title says no file is selected.
    QTest::newRow("new window") << State{} << std::optional<TransferSnapshot>{}
                                << QStringList{disabledStart,
                                               "usable",
                                               "Return: Start",
                                               "hint",
                                               "TFTP Send: No file selected",
                                               "Type the server's address. Choose the file to send with File..., or "
                                               "drop it here. Then press Start."};
    // Asking to negotiate without a password adds the sentence about faster transfer to the ready
    // hint.
    State faster = ReadyTo(State::DirectionSend);
    faster.setUp.negotiate = true;
    QTest::newRow("ready, faster") << faster << std::optional<TransferSnapshot>{}
                                   << QStringList{"Start enabled",
                                                  "usable",
                                                  "Return: Start",
                                                  "hint",
                                                  send,
                                                  "Press Start to send \u201Cfw.bin\u201D to 10.0.0.2. Faster "
                                                  "transfer will be asked for."};
    // With a password the faster sentence is gone, since a request with a password carries no
    // options. The look also gains "mode" here.
    State password = faster;
    password.setUp.password = QStringLiteral("pw");
    password.setUp.mode = State::ModeText;
    QTest::newRow("ready, password, text mode")
        << password << std::optional<TransferSnapshot>{}
        << QStringList{"Start enabled", "usable", "Return: Start",
                       "hint, mode",    send,     "Press Start to send \u201Cfw.bin\u201D to 10.0.0.2."};

    // A running snapshot without an answer from the server leaves the bar at 0 of 1, and the title
    // has only the running mark, with no percentage.
    TransferSnapshot waiting;
    waiting.stage = TransferStage::Running;
    State textRunning = Started(password);
    QTest::newRow("running, no answer yet") << textRunning << std::optional(waiting)
                                            << QStringList{"Stop... enabled",
                                                           "dimmed",
                                                           "Return: Start",
                                                           "bar, progress, meter",
                                                           "\u25B6 " + send,
                                                           "bar 0 of 1",
                                                           "Waiting for the server to answer\u2026"};
    // 1,000 of 4,000 expected blocks puts the title at 25 %, and the bar counts blocks rather than
    // bytes.
    TransferSnapshot sending = Answered(false, 1000);
    sending.bytesExpected = 4000 * 512;
    QTest::newRow("running send") << Started(ReadyTo(State::DirectionSend)) << std::optional(sending)
                                  << QStringList{"Stop... enabled",
                                                 "dimmed",
                                                 "Return: Start",
                                                 "bar, progress, meter",
                                                 "\u25B6 25 % \u00B7 " + send,
                                                 "bar 1000 of 4000",
                                                 "Sent block 1,000 of 4,000"};
    // A receive's counter awaits the next block; of a size nobody told,
    // the bar only shows that something runs.
    QTest::newRow("running receive, size unknown")
        << Started(ReadyTo(State::DirectionReceive)) << std::optional(Answered(true, 10))
        << QStringList{"Stop... enabled",
                       "dimmed",
                       "Return: Start",
                       "bar, progress, meter",
                       "\u25B6 TFTP Receive: fw.bin",
                       "bar 0 of 0",
                       "Received block 9"};
    // Blocks count in the size the server granted.
    TransferSnapshot told = Answered(true, 5);
    // A block size of 1,000 over 10,000 told bytes gives 10 blocks. With lastBlock 5 the counter
    // awaits block 5, so 4 have arrived: bar 4 of 10.
    told.blockSize = 1000;
    told.transferSize = 10000;
    QTest::newRow("running receive, size told") << Started(ReadyTo(State::DirectionReceive)) << std::optional(told)
                                                << QStringList{"Stop... enabled",
                                                               "dimmed",
                                                               "Return: Start",
                                                               "bar, progress, meter",
                                                               "\u25B6 TFTP Receive: fw.bin",
                                                               "bar 4 of 10",
                                                               "Received block 4 of 10"};

    // The file fills 4,000 blocks of 512 exactly, so under TFTP the send ends with an empty block
    // 4,001.
    TransferSnapshot succeeded = Answered(false, 4001);
    succeeded.stage = TransferStage::Succeeded;
    // After success the Start button becomes Close, Return runs the transfer again, and the title
    // carries the check mark.
    QTest::newRow("succeeded: Close, Return runs again")
        << Ended(ReadyTo(State::DirectionSend), State::StatusSucceeded) << std::optional(succeeded)
        << QStringList{"Close enabled",     "dimmed",
                       "Return: Run Again", "outcome, meter, details, run again",
                       "\u2713 " + send,    "Transfer completed successfully"};
    // After a failure Start is enabled again, and Return opens the record through Details rather
    // than starting.
    const TransferSnapshot notFound = Failed(FailureOrigin::ServerError, "File not found");
    const State failed = Ended(ReadyTo(State::DirectionSend), State::StatusFailed);
    QTest::newRow("failed: Return opens the record")
        << failed << std::optional(notFound)
        << QStringList{"Start enabled",           "usable",         "Return: Details",
                       "outcome, meter, details", "\u2717 " + send, "Error: The server says: File not found"};
    // Editing the set-up after a failure hands Return back to Start and drops the cross from the
    // title. The old outcome still shows.
    State edited = failed;
    edited.setUp.address = QStringLiteral("10.0.0.3");
    QTest::newRow("failed, then set up anew")
        << edited << std::optional(notFound)
        << QStringList{"Start enabled",           "usable", "Return: Start",
                       "outcome, meter, details", send,     "Error: The server says: File not found"};
    // A stop by the user is shown as "Stopped", with no error wording, though the status is still
    // failed.
    QTest::newRow("stopped by the user: no error")
        << failed << std::optional(Failed(FailureOrigin::StoppedByUser, "Transfer stopped by the user"))
        << QStringList{"Start enabled",           "usable",         "Return: Details",
                       "outcome, meter, details", "\u2717 " + send, "Stopped"};
    // A second window showing the same name appends its number to the title.
    State second = ReadyTo(State::DirectionSend);
    second.titleNumber = 2;
    QTest::newRow("second window of one name")
        << second << std::optional<TransferSnapshot>{}
        << QStringList{"Start enabled", "usable",      "Return: Start",
                       "hint",          send + " (2)", "Press Start to send \u201Cfw.bin\u201D to 10.0.0.2."};
}

void TransferPresenterTest::showsWhatTheStateCallsFor()
{
    QFETCH(State, state);
    QFETCH(std::optional<TransferSnapshot>, transfer);
    QFETCH(QStringList, look);
    // When there is no snapshot, a null pointer is passed; each call gets a fresh TransferMeter.
    const TransferView view = TransferPresenter::Present(state, transfer ? &*transfer : nullptr, TransferMeter());
    QCOMPARE(LookOf(view), look);
    // The record's menu item and button go with a transfer to show.
    QCOMPARE(view.menu.details, transfer.has_value());
    // The Faster menu item is on only while no password is set, just as the faster hint sentence
    // is.
    QCOMPARE(view.menu.faster, state.setUp.password.isEmpty());
    QCOMPARE(view.remoteResetEnabled, false);  // every row follows the local name
}

void TransferPresenterTest::hugeFilesFitTheBar()
{
    // 4 TiB and one byte: more blocks than an int counts.
    State state = Started(ReadyTo(State::DirectionSend));
    // 2^42 + 1 bytes make 2^33 full blocks plus one partial block: 8,589,934,593 blocks, more than
    // an int can count.
    state.fileBytes = (std::uint64_t(1) << 42) + 1;
    const std::int64_t blocks = (std::int64_t(1) << 33) + 1;
    TransferSnapshot halfway = Answered(false, blocks / 2);
    const TransferView view = TransferPresenter::Present(state, &halfway, TransferMeter());
    // Halfway through, the bar's range must stay above half of int's maximum, and its value must
    // be within one of half that range.
    QVERIFY(view.bar.maximum > std::numeric_limits<int>::max() / 2);
    QVERIFY(std::abs(view.bar.value - view.bar.maximum / 2) <= 1);
    // The progress text counts the real number of blocks, not a scaled one.
    QVERIFY(view.progress.text.endsWith(QStringLiteral(" of 8,589,934,593")));
    // Set up, the hidden bar is ready for the file; no step overflows.
    state.status = State::StatusIdle;
    // When idle with no snapshot, the bar is hidden but already has the range the running transfer
    // will use.
    const TransferView idle = TransferPresenter::Present(state, nullptr, TransferMeter());
    QVERIFY(!idle.bar.visible);
    QCOMPARE(idle.bar.maximum, view.bar.maximum);
}

void TransferPresenterTest::startActsOnTheState()
{
    using Action = TransferPresenter::StartAction;
    // Each status maps to one Start action: idle and failed start, running stops, and a success
    // closes the window.
    const std::pair<int, Action> rows[] = {
        {State::StatusIdle, Action::Start},
        {State::StatusRunning, Action::Stop},
        {State::StatusSucceeded, Action::Close},
        {State::StatusFailed, Action::Start},
    };
    for (const auto& [status, action] : rows) {
        State state = ReadyTo(State::DirectionSend);
        state.status = status;
        QVERIFY(TransferPresenter::StartActionOf(state) == action);
        // Run Again only for an ended transfer whose set-up is complete.
        const bool ended = status == State::StatusSucceeded || status == State::StatusFailed;
        QCOMPARE(TransferPresenter::CanRunAgain(state), ended);
        // Clearing the address leaves the set-up incomplete, so Run Again is refused whatever the
        // status.
        state.setUp.address.clear();
        QVERIFY(!TransferPresenter::CanRunAgain(state));
    }
}

void TransferPresenterTest::missingStepsAreNamedInTheFormsOrder_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("file");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("hint");
    const int send = State::DirectionSend;
    const int receive = State::DirectionReceive;
    const QString then = QStringLiteral(" Then press Start.");
    // A name made only of spaces counts as cleared, so the hint asks for the name on the server.
    QTest::newRow("send, name cleared") << send << "10.0.0.2" << true << "  "
                                        << "Type the file's name on the server." + then;
    // For a receive the server's name comes before the save location, so with both missing the
    // hint asks for them in that order.
    QTest::newRow("receive: the name before the file")
        << receive << "10.0.0.2" << false << ""
        << "Type the name of the file to receive, as the server knows it. Choose where to save the file with "
           "File...." +
            then;
    QTest::newRow("receive, named") << receive << "10.0.0.2" << true << "configs/r1.cfg"
                                    << "Press Start to receive \u201Cconfigs/r1.cfg\u201D from 10.0.0.2.";
    // A port with no host before it is reported as a missing host, not as a port fault.
    QTest::newRow("no host") << send << ":69" << true << "fw.bin"
                             << "Type the server's name or address before the port." + then;
    // A trailing colon with nothing after it asks for the port or for the colon to be left out.
    QTest::newRow("no port") << send << "router.lan:" << true << "fw.bin"
                             << "Type the port after the colon (a number from 1 to 65535), or leave the colon "
                                "out." +
            then;
    // 70000 is above 65535, so the hint quotes the typed port and gives the allowed range.
    QTest::newRow("port out of range") << send << "router.lan:70000" << true << "fw.bin"
                                       << "\u201C70000\u201D is not a port: a port is a number from 1 to 65535." + then;
    // An IPv6 address opened with "[" but not closed is named, and the hint shows the bracketed
    // form with a port.
    QTest::newRow("open bracket") << send << "[2001:db8::7" << true << "fw.bin"
                                  << "Close the IPv6 address with \u201C]\u201D before the port "
                                     "([2001:db8::7]:6969)." +
            then;
    // A typed port is shown on one line, whatever it holds.
    QTest::newRow("port with a line break")
        << send << "router.lan:6\n9" << true << "fw.bin"
        << "\u201C6 9\u201D is not a port: a port is a number from 1 to 65535." + then;
}

void TransferPresenterTest::missingStepsAreNamedInTheFormsOrder()
{
    QFETCH(int, direction);
    QFETCH(QString, address);
    QFETCH(bool, file);
    QFETCH(QString, remote);
    QFETCH(QString, hint);
    // Only one aspect of the ready set-up is changed per row. For a missing file the local path is
    // cleared, because that is what a chosen file sets.
    State state = ReadyTo(direction);
    state.setUp.address = address;
    state.setUp.remote = remote;
    if (!file)
        state.setUp.localPath.clear();
    const TransferView view = TransferPresenter::Present(state, nullptr, TransferMeter());
    QCOMPARE(view.hint.text, hint);
    // Start is enabled exactly when the hint reads as ready, and CanStart agrees with the button.
    QCOMPARE(view.start.enabled, hint.startsWith(QStringLiteral("Press Start")));
    QCOMPARE(TransferPresenter::CanStart(state), view.start.enabled);
}

void TransferPresenterTest::outcomeHelpTellsNamesOptionsAndDigests_data()
{
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("paragraphs");
    // Both digests share one paragraph, on separate lines. Paragraphs themselves are split on
    // blank lines.
    const QString digests = QStringLiteral("SHA-256: ab12\nMD5: cd34");
    // Negotiation was asked for but no options took effect, so the help reports a plain transfer
    // with 512-byte blocks, one at a time.
    QTest::newRow("success, same name, plain")
        << true << "fw.bin" << false << ""
        << QStringList{"Transfer completed successfully", "Plain transfer: blocks of 512 bytes, one at a time.",
                       digests};
    // A remote name different from the local one adds a line saying what the file was sent as.
    QTest::newRow("success, renamed, negotiated")
        << true << "images/fw-2.bin" << true << ""
        << QStringList{"Transfer completed successfully", "Sent fw.bin as images/fw-2.bin.",
                       "Negotiated: blocks of 1468 bytes, 64 at a time.", digests};
    QTest::newRow("success with a password")
        << true << "fw.bin" << false << "pw"
        << QStringList{"Transfer completed successfully",
                       "Plain transfer: a request with a password carries no options.", digests};
    // Nothing moved: no word on options the transfer never used.
    QTest::newRow("refused at once, renamed")
        << false << "x.bin" << false << ""
        << QStringList{"Error: The server says: Access violation", "Tried to send fw.bin as x.bin."};
}

void TransferPresenterTest::outcomeHelpTellsNamesOptionsAndDigests()
{
    QFETCH(bool, succeeded);
    QFETCH(QString, remote);
    QFETCH(bool, options);
    QFETCH(QString, password);
    QFETCH(QStringList, paragraphs);
    State state = ReadyTo(State::DirectionSend);
    state.setUp.negotiate = true;
    state.setUp.password = password;
    // Ended copies the set-up, password included, into ranAs before the outcome is built.
    state = Ended(state, succeeded ? State::StatusSucceeded : State::StatusFailed);
    // Block 4,001 ends a send of 4,000 full blocks. The failure stands for a request refused
    // before anything moved.
    TransferSnapshot transfer =
        succeeded ? Answered(false, 4001) : Failed(FailureOrigin::ServerError, "Access violation");
    transfer.stage = succeeded ? TransferStage::Succeeded : TransferStage::Failed;
    // The snapshot's remote name overrides fw.bin, so a differing name produces the rename line.
    transfer.remoteName = remote.toStdString();
    transfer.optionsInEffect = options;
    if (options) {
        transfer.blockSize = 1468;
        transfer.windowSize = 64;
    }
    if (succeeded) {
        transfer.sha256 = "ab12";
        transfer.md5 = "cd34";
    }
    const TransferView view = TransferPresenter::Present(state, &transfer, TransferMeter());
    QCOMPARE(view.outcomeHelp.split(QStringLiteral("\n\n")), paragraphs);
}

void TransferPresenterTest::recordDescribesTheTransferAsItRan()
{
    // After a failure the user may set up another transfer; the record
    // still tells the one that ran.
    State state = Ended(ReadyTo(State::DirectionSend), State::StatusFailed);
    // The set-up is changed in direction, file and mode after the failure, while ranAs keeps the
    // send of fw.bin in binary mode.
    state.setUp.direction = State::DirectionReceive;
    state.setUp.localName = QStringLiteral("other.cfg");
    state.setUp.localPath = QStringLiteral("/files/other.cfg");
    state.setUp.mode = State::ModeText;
    const TransferSnapshot transfer = Failed(FailureOrigin::ServerError, "Disk full");
    const TransferReport::Heading heading = TransferPresenter::RecordHeading(state, transfer);
    QVERIFY(heading.send);
    QCOMPARE(heading.localPath, QStringLiteral("/files/fw.bin"));
    QCOMPARE(heading.mode, QStringLiteral("binary"));
    // Only the start of the outcome is fixed: the server's error, then an em dash and more text.
    QVERIFY(heading.outcome.startsWith(QStringLiteral("Error: The server says: Disk full \u2014 ")));
    QCOMPARE(TransferPresenter::RecordTitle(state), QStringLiteral("Transfer Record: fw.bin"));
    // Of a transfer that has not ended: where it stands.
    state.status = State::StatusRunning;
    TransferSnapshot running = Answered(false, 7);
    QCOMPARE(TransferPresenter::RecordHeading(state, running).outcome, QStringLiteral("Sent block 7 of 4,000"));
}

void TransferPresenterTest::saveDialogProposesTheServersLastPart_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<bool>("file");
    QTest::addColumn<QString>("proposed");
    // Surrounding spaces are trimmed and the folders are dropped, leaving r1.cfg.
    QTest::newRow("folders") << " configs/r1.cfg " << false << "r1.cfg";
    // Backslashes separate parts too, so only image.bin after the last one is proposed.
    QTest::newRow("backslashes") << "flash:\\boot\\image.bin" << false << "image.bin";
    // A remote name ending in a separator has no last part, so the chosen file's name fw.bin is
    // proposed instead.
    QTest::newRow("a folder only, with a file") << "configs/" << true << "fw.bin";
    // With neither a remote name nor a file, the dialog proposes a prompt in place of a name.
    QTest::newRow("nothing") << "" << false << "Type the filename exactly";
}

void TransferPresenterTest::saveDialogProposesTheServersLastPart()
{
    QFETCH(QString, remote);
    QFETCH(bool, file);
    QFETCH(QString, proposed);
    State state = ReadyTo(State::DirectionReceive);
    state.setUp.remote = remote;
    // Clearing the local path removes the chosen file, so rows without a file must get their name
    // from the remote name alone.
    if (!file)
        state.setUp.localPath.clear();
    QCOMPARE(TransferPresenter::ProposedSaveName(state), proposed);
}

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TransferPresenterTest)
#include "TransferPresenterTest.moc"
