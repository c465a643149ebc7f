// What the Serve window shows, computed from its state and the server's
// snapshots: the set-up, start problems and the ways offered, the devices'
// addresses, the status line, the table's rows with their outcomes, and the
// journal that keeps the rows (newest first, finished ones capped and
// counted, today's figures).

#include "window/ServePresenter.h"
#include "window/ServeJournal.h"
#include "window/ServeTableModel.h"

#include <QtTest>

#include <cerrno>

using namespace ostrel;

namespace {

using Problem = TFTPServer::StartProblem;
// A fixed day and time, so the row times and the "served today" figures never depend on the clock:
// every row made by Row() starts at 14:05:12 on this day.
const QDate Today(2026, 12, 13);
const QDateTime At(Today, QTime(14, 5, 12));

// The base state: a folder is set, and there are three interfaces, the second being loopback. The
// C locale fixes the figures' format, as in "1.0 MB". With all addresses chosen, the devices' list
// leaves out the loopback one.
ServePresenter::State Idle()
{
    ServePresenter::State state;
    state.choices.folder = QStringLiteral("/srv/tftp");
    state.interfaces = {{QStringLiteral("192.168.1.10"), QStringLiteral("enp3s0"), false},
                        {QStringLiteral("127.0.0.1"), QStringLiteral("lo"), true},
                        {QStringLiteral("2001:db8::10"), QStringLiteral("enp3s0"), false}};
    state.today = Today;
    state.locale = QLocale::c();
    // Static, so the journal pointer stays valid in every state returned after this function ends.
    static const ServeJournal none;
    state.journal = &none;
    return state;
}

// A start that was attempted with the current choices on `port` and failed in `part` with `error`.
// The default of 69 is the privileged port that the privilege cases expect in their text.
ServePresenter::State Failed(Problem::Part part, int error, int port = 69)
{
    ServePresenter::State state = Idle();
    state.choices.port = port;
    state.attempted = state.choices;
    state.problem = Problem{part, error};
    return state;
}

ServeRow Row(std::uint64_t id, const std::string& name = "fw.bin")
{
    ServeRow row;
    row.id = id;
    row.started = At;
    row.clientAddress = "192.0.2.50";
    row.clientPort = 2001;
    row.name = name;
    return row;
}

}  // namespace

class ServePresenterTest : public QObject {
    Q_OBJECT

private slots:
    void setUpAndProblems_data();
    void setUpAndProblems();
    void rows_data();
    void rows();
    void journalKeepsTheNewestAndCountsTheDropped();
    void logHoldsTheTableAndEveryRecord();
    void theTableTakesNewRowsInPlace();
};

void ServePresenterTest::setUpAndProblems_data()
{
    QTest::addColumn<ServePresenter::State>("state");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("startCaption");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<QString>("problem");  // a part of it; empty: none
    QTest::addColumn<QString>("ways");     // h helper, a administrator, o other port
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("status");

    // With no folder, the title falls back to "Serve Folder" and Start is disabled. Once a folder
    // is set, the title takes the folder's last part, "tftp".
    ServePresenter::State none = Idle();
    none.choices.folder.clear();
    QTest::newRow("no folder") << none << "Serve Folder"
                               << "&Start" << false << ""
                               << ""
                               << "192.168.1.10 (enp3s0)\n2001:db8::10 (enp3s0)"
                               << "Not serving \u00B7 0 served today \u00B7 0 bytes";
    // A /33 prefix is not a valid IPv4 network, so Start stays disabled even though a folder is
    // set.
    ServePresenter::State badClients = Idle();
    badClients.choices.clients = QStringLiteral("192.168.1.0/24, 10.0.0.0/33");
    QTest::newRow("bad client entry") << badClients << "Serve: tftp"
                                      << "&Start" << false << ""
                                      << ""
                                      << "192.168.1.10 (enp3s0)\n2001:db8::10 (enp3s0)"
                                      << "Not serving \u00B7 0 served today \u00B7 0 bytes";
    // The status shows listeningPort (6969), not the chosen port, along with the running count.
    // The title gains a play mark and the button becomes Stop.
    ServePresenter::State serving = Idle();
    serving.serving = true;
    serving.listeningPort = 6969;
    serving.running = 2;
    QTest::newRow("serving")
        << serving << "\u25B6 Serve: tftp"
        << "S&top" << true << ""
        << ""
        << "192.168.1.10 (enp3s0)\n2001:db8::10 (enp3s0)"
        << "Serving on all addresses, port 6969 \u00B7 2 running \u00B7 0 served today \u00B7 0 bytes";
    // Choosing one address lists only that device, even when it is loopback.
    ServePresenter::State one = Idle();
    one.choices.address = QStringLiteral("127.0.0.1");
    QTest::newRow("one address, loopback") << one << "Serve: tftp"
                                           << "&Start" << true << ""
                                           << ""
                                           << "127.0.0.1 (lo)"
                                           << "Not serving \u00B7 0 served today \u00B7 0 bytes";
    // A remembered address that no interface has still appears, marked as not on this computer,
    // and Start stays enabled.
    ServePresenter::State gone = Idle();
    gone.choices.address = QStringLiteral("10.9.9.9");
    QTest::newRow("remembered address gone") << gone << "Serve: tftp"
                                             << "&Start" << true << ""
                                             << ""
                                             << "10.9.9.9 (not on this computer)"
                                             << "Not serving \u00B7 0 served today \u00B7 0 bytes";

    const QString idle = QStringLiteral("Not serving \u00B7 0 served today \u00B7 0 bytes");
    const QString all = QStringLiteral("192.168.1.10 (enp3s0)\n2001:db8::10 (enp3s0)");
    // EACCES on 69 offers the helper, the administrator and another port. EPERM on 6969 offers no
    // other port, because 6969 is itself the port that would be offered.
    QTest::newRow("permission") << Failed(Problem::Part::Socket, EACCES) << "Serve: tftp"
                                << "&Start" << true << "Port 69 needs a privilege Ostrel does not have"
                                << "hao" << all << idle;
    QTest::newRow("permission on 6969 offers no 6969") << Failed(Problem::Part::Socket, EPERM, 6969) << "Serve: tftp"
                                                       << "&Start" << true << "Port 6969 needs a privilege"
                                                       << "ha" << all << idle;
    // A port in use offers only another port, and the text names the usual holders and the ss
    // command for that port.
    QTest::newRow("in use") << Failed(Problem::Part::Socket, EADDRINUSE) << "Serve: tftp"
                            << "&Start" << true
                            << "(tftpd-hpa, atftpd or dnsmasq). To see which one, run: ss -ulpn sport = :69"
                            << "o" << all << idle;
    QTest::newRow("not here") << Failed(Problem::Part::Socket, EADDRNOTAVAIL) << "Serve: tftp"
                              << "&Start" << true << "is not one of this computer's"
                              << "" << all << idle;
    // A folder failure quotes the folder and adds the system's text for the error number.
    QTest::newRow("folder") << Failed(Problem::Part::Folder, ENOENT) << "Serve: tftp"
                            << "&Start" << true
                            << "The folder \u201C/srv/tftp\u201D cannot be served: No such file or directory."
                            << "" << all << idle;
    // The failure of a way is added on a new line, and the same ways are offered again.
    ServePresenter::State refused = Failed(Problem::Part::Socket, EACCES);
    refused.accessFailure = QStringLiteral("pkexec was cancelled");
    QTest::newRow("a way failed") << refused << "Serve: tftp"
                                  << "&Start" << true << "\nThat did not work: pkexec was cancelled"
                                  << "hao" << all << idle;
}

void ServePresenterTest::setUpAndProblems()
{
    QFETCH(ServePresenter::State, state);
    const ServeView view = ServePresenter::Present(state);
    QTEST(view.title, "title");
    QTEST(view.startCaption, "startCaption");
    QTEST(view.startEnabled, "startEnabled");
    QFETCH(QString, problem);
    // An empty expected string is contained in any text, so this emptiness check is what proves
    // that there is no problem when none is expected.
    QCOMPARE(view.problem.isEmpty(), problem.isEmpty());
    QVERIFY2(view.problem.contains(problem), qPrintable(view.problem));
    QString ways;
    ways += view.offerHelper ? "h" : "";
    ways += view.offerAdministrator ? "a" : "";
    ways += view.offerOtherPort ? "o" : "";
    QTEST(ways, "ways");
    QTEST(view.devices.join('\n'), "devices");
    QTEST(view.status, "status");
    QCOMPARE(view.settingsEnabled, !state.serving);
    // The note appears only when the effective port, the listening one while serving and the
    // chosen one otherwise, is not 69.
    QCOMPARE(view.portNote.isEmpty(), (state.serving ? state.listeningPort : state.choices.port) == 69);
    QCOMPARE(view.clientsProblem.isEmpty(), ServePresenter::ClientRulesFrom(state.choices.clients).has_value());
    // The address choice: every address, each interface's, and a
    // remembered one that is gone.
    QCOMPARE(view.addresses.front().text, QStringLiteral("All addresses"));
    // addressIndex must point at the chosen address, including a remembered one that is gone, such
    // as 10.9.9.9.
    QCOMPARE(view.addresses.at(static_cast<std::size_t>(view.addressIndex)).address, state.choices.address);
}

void ServePresenterTest::rows_data()
{
    QTest::addColumn<ServeRow>("row");
    // An empty cell means the value is not known, for example the size of an upload.
    QTest::addColumn<QString>("cells");  // size | progress | rate | outcome
    QTest::addColumn<bool>("failed");

    // Expected 1024000 bytes shows as "1.0 MB", so units are decimal. 512000 of those is 50 %, and
    // 256000 B/s shows as 256.0 kB/s.
    ServeRow running = Row(1);
    running.snapshot.stage = TransferStage::Running;
    running.snapshot.bytesMoved = 512000;
    running.snapshot.bytesExpected = 1024000;
    running.bytesPerSecond = 256000;
    QTest::newRow("running read") << running << "1.0 MB|50 %|256.0 kB/s|Running" << false;

    // A write of unknown size: size and rate are empty, and the progress cell shows the bytes
    // moved, 2048 → "2.0 kB".
    ServeRow unknownSize = Row(2);
    unknownSize.read = false;
    unknownSize.snapshot.bytesMoved = 2048;
    QTest::newRow("upload of unknown size") << unknownSize << "|2.0 kB||Running" << false;

    // With no expected size, the size comes from the bytes moved. 1000000 bytes over dataDoneMs
    // 2000 gives 500000 B/s, shown as "500.0 kB/s".
    ServeRow done = Row(3);
    done.finished = true;
    done.snapshot.stage = TransferStage::Succeeded;
    done.snapshot.bytesMoved = 1000000;
    done.snapshot.dataDoneMs = 2000;
    QTest::newRow("succeeded") << done << "1.0 MB|100 %|500.0 kB/s|Transfer completed successfully" << false;

    // The name carries an escape sequence that rows() checks is removed. The error text's newline
    // becomes a space in the outcome.
    ServeRow clientError = Row(4, "a\x1b[2Jb");
    clientError.finished = true;
    clientError.snapshot.stage = TransferStage::Failed;
    clientError.snapshot.origin = FailureOrigin::ServerError;
    clientError.snapshot.errorCode = 0;
    clientError.snapshot.errorText = "disk\nfull";
    QTest::newRow("the client's error") << clientError << "|0 bytes||Error: The client says: disk full (ERROR 0)"
                                        << true;

    ServeRow stopped = Row(5);
    stopped.finished = true;
    stopped.snapshot.stage = TransferStage::Failed;
    stopped.snapshot.origin = FailureOrigin::StoppedByUser;
    stopped.snapshot.bytesMoved = 1024;
    // A stop keeps the bytes moved in the progress cell and counts as failed.
    QTest::newRow("stopped") << stopped << "|1.0 kB||Stopped with the server" << true;

    ServeRow refused = Row(6, "missing");
    refused.finished = true;
    refused.refusal = Refusal{1, "File not found"};
    // A refusal has no transfer figures, so only the outcome is filled: the text, then the code.
    QTest::newRow("refused") << refused << "|||Refused: File not found (ERROR 1)" << true;
}

void ServePresenterTest::rows()
{
    QFETCH(ServeRow, row);
    const ServeView::Row view = ServePresenter::RowView(row, QLocale::c());
    QCOMPARE(view.time, QStringLiteral("14:05:12"));
    QCOMPARE(view.client, QStringLiteral("192.0.2.50:2001"));
    QCOMPARE(view.direction, row.read ? QStringLiteral("Read") : QStringLiteral("Write"));
    QVERIFY2(!view.name.contains(QChar(0x1b)), "control characters never reach the screen");
    QTEST(QStringList({view.size, view.progress, view.rate, view.outcome}).join('|'), "cells");
    QTEST(view.failed, "failed");
    // A row counts as running exactly while it is not finished.
    QCOMPARE(view.running, !row.finished);
}

void ServePresenterTest::journalKeepsTheNewestAndCountsTheDropped()
{
    ServeJournal journal;
    // Id 1 is still running when the refusals arrive, so it must survive every cap.
    journal.Started(ServedTransfer{1, "2001:db8::7", 1069, true, "boot.img", false, {}}, At, 0);
    const auto refuse = [&](std::uint64_t id) {
        journal.Finished(
            FinishedTransfer{id, "192.0.2.9", 3000, true, "missing", nullptr, Refusal{1, "File not found"}}, At);
    };
    // Ids 2 to KeptFinished+3 are KeptFinished+2 finished rows, two more than are kept, so ids 2
    // and 3 go.
    for (std::uint64_t id = 2; id < 2 + ServeJournal::KeptFinished + 2; ++id)
        refuse(id);
    QCOMPARE(journal.Rows().size(), ServeJournal::KeptFinished + 1);
    QCOMPARE(journal.Dropped(), 2);
    // Newest first; a running transfer is never dropped, the oldest
    // finished rows are.
    QCOMPARE(journal.Rows().front().id, std::uint64_t{ServeJournal::KeptFinished + 3});
    QCOMPARE(journal.Rows().back().id, std::uint64_t{1});
    // Second from the back is id 4, the oldest finished row still kept; the running row stays
    // last.
    QCOMPARE(journal.Rows()[journal.Rows().size() - 2].id, std::uint64_t{4});

    // Its progress, as the server shows it, with the rate over the samples.
    TransferSnapshot shot;
    shot.bytesMoved = 100000;
    // Watch updates the running row's snapshot from the server's list, and a later sample with
    // bytes moved gives a non-zero rate.
    journal.Watch({ServedTransfer{1, "2001:db8::7", 1069, true, "boot.img", false, shot}}, 1000);
    QCOMPARE(journal.Row(1)->snapshot.bytesMoved, 100000);
    QVERIFY(journal.Row(1)->bytesPerSecond);
    const ServeView view = [&] {
        ServePresenter::State state = Idle();
        state.journal = &journal;
        return ServePresenter::Present(state);
    }();
    // An IPv6 client is bracketed before its port. The running row comes last in the view as well.
    QCOMPARE(view.rows.back().client, QStringLiteral("[2001:db8::7]:1069"));
    QCOMPARE(view.dropped, QStringLiteral("2 earlier finished rows no longer kept"));
    QVERIFY(view.clearEnabled);

    // Clear empties the finished rows and the dropped count, but the running row stays.
    journal.Clear();
    QCOMPARE(journal.Rows().size(), std::size_t{1});
    QCOMPARE(journal.Dropped(), 0);
    QVERIFY(!journal.HasFinished());
}

void ServePresenterTest::logHoldsTheTableAndEveryRecord()
{
    ServeJournal journal;
    journal.Finished(FinishedTransfer{7, "192.0.2.9", 3000, false, "r1-confg", nullptr, Refusal{2, "Access violation"}},
                     At);
    ServePresenter::State state = Idle();
    state.journal = &journal;
    const QStringList lines = ServePresenter::LogText(state, QStringLiteral("2026-12-13T14:06:00")).split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("Ostrel serve log, 2026-12-13T14:06:00"));
    QCOMPARE(lines.at(1), QStringLiteral("Not serving \u00B7 0 served today \u00B7 0 bytes"));
    QCOMPARE(lines.at(3), QStringLiteral("Time\tClient\tRequest\tFile\tSize\tProgress\tRate\tOutcome"));
    // read=false shows as Write. A refusal leaves size, progress and rate empty between tabs.
    QCOMPARE(lines.at(4),
             QStringLiteral("14:05:12\t192.0.2.9:3000\tWrite\tr1-confg\t\t\t\tRefused: Access violation (ERROR 2)"));
    // After the table, each transfer has its own record, headed by its direction, quoted name and
    // client.
    QVERIFY(lines.contains(QStringLiteral("Write \u201Cr1-confg\u201D from 192.0.2.9:3000")));
}

void ServePresenterTest::theTableTakesNewRowsInPlace()
{
    // Builds view rows with the given ids, newest first. Each name is mark-up, so the tool-tip
    // check below can see escaping.
    const auto rows = [](std::initializer_list<std::uint64_t> ids) {
        std::vector<ServeView::Row> made;
        for (std::uint64_t id : ids) {
            ServeView::Row row;
            row.id = id;
            row.name = QStringLiteral("<b>%1</b>").arg(id);
            made.push_back(row);
        }
        return made;
    };
    ServeTableModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Applying to the empty model counts as one insertion, not a reset: two insertions in all,
    // with {4, 3} put in front.
    model.Apply(rows({2, 1}));
    // Index 1 is id 1, since rows run newest first.
    QPersistentModelIndex followed = model.index(1, 0);  // id 1
    model.Apply(rows({4, 3, 2, 1}));
    // Losing the oldest row removes it in place, so the persistent index on id 1 becomes invalid.
    model.Apply(rows({4, 3, 2}));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(removed.size(), 1);
    QVERIFY(!followed.isValid());
    QCOMPARE(model.RowOf(2), 2);
    QCOMPARE(model.IdAt(0), std::optional<std::uint64_t>(4));
    // Rows that do not follow the shown ones: built anew.
    model.Apply(rows({5, 2}));
    QCOMPARE(resets.size(), 1);
    // A client's name in a tool tip is never read as mark-up.
    const QString tip = model.index(0, ServeView::NameColumn).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;5&lt;/b&gt;")), qPrintable(tip));
}

QTEST_MAIN(ServePresenterTest)
#include "ServePresenterTest.moc"
