// How the transfer window gets its file: the block count of a file to send,
// the open dialog in Send mode, the save dialog in Receive mode, the
// Send/Receive switch discarding the file, files dropped on the drop area,
// a file handed over before the window is shown, and a file name that tries
// to disguise itself.

#include "WindowFixture.h"

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// Expected for a drop in Receive mode. The "receive, a folder" row expects it instead of the
// folder message, so the mode is judged before the kind of entry.
const QString InReceiveMode = QStringLiteral("You can't drop a file in Receive mode.");
// Expected once for each folder in a drop, so two folders in one drop yield it twice.
const QString FolderDropped = QStringLiteral("You can only drop files, not folders or disks.");

// The one message expected for every kind of special file and every route it arrives by in
// onlyRegularFilesAreTaken.
const QString NotRegular = QStringLiteral("Couldn't open file: only regular files can be sent");

// Makes a special file of `kind` at `path` (a link points at a FIFO beside
// it); false when the system refuses.
bool MakeSpecialFile(const QString& kind, const std::filesystem::path& path)
{
    // Any kind not matched by the three branches below falls through to the socket branch at the
    // end, which is how the "socket" rows reach it.
    if (kind == "fifo")
        return ::mkfifo(path.c_str(), 0600) == 0;
    if (kind == "link to a fifo") {
        // The FIFO sits next to the link: for ".../special" the target is ".../special.fifo", in
        // the same folder.
        const std::filesystem::path fifo = path.string() + ".fifo";
        std::error_code ec;
        // The && skips the symlink when mkfifo fails. The comma expression then yields !ec, so a
        // failure at either step returns false.
        return ::mkfifo(fifo.c_str(), 0600) == 0 && (std::filesystem::create_symlink(fifo, path, ec), !ec);
    }
    if (kind == "device") {
        std::error_code ec;
        // The "device" kind is a symbolic link to /dev/null, so the window meets a character
        // device only after following the link.
        std::filesystem::create_symlink("/dev/null", path, ec);
        return !ec;
    }
    // A socket: bound, then closed; the file stays.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array that must also hold the terminating null. A path of its full
    // length or longer is refused rather than cut, which keeps the strcpy below within the array.
    if (path.string().size() >= sizeof(address.sun_path))
        return false;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding an AF_UNIX stream socket to a path creates the socket file. The && leaves bind
    // uncalled when socket failed.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // Closing the descriptor ends the socket, but the file made by bind remains: a socket entry
    // with nobody listening.
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// Drags these URLs onto the area and drops them, as a file manager would,
// then lets the window handle the drop.
void Drop(TFTP_Dropper* area, const QList<QUrl>& urls)
{
    // The MIME data lives on this stack frame. Both events only borrow it, and both are sent
    // synchronously before it goes away.
    QMimeData data;
    data.setUrls(urls);
    // Both events land at the area's centre, e.g. (100, 40) for a 200 by 80 area.
    const QPoint at(area->width() / 2, area->height() / 2);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // Drag enter goes first, as in a real drag, so the area meets the same sequence of events a
    // file manager would produce.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &drop);
    // Anything posted while the drop was handled is delivered here, so checks made right after
    // Drop see its full effect.
    QCoreApplication::sendPostedEvents();
}

}  // namespace

// Qt Test runs init before and cleanup after each test function and each data row, so every row
// starts with a fresh WindowWorld.
class TFTPWndFileTest : public QObject {
    Q_OBJECT

private slots:
    void init() { world_ = std::make_unique<WindowWorld>(); }
    void cleanup() { world_.reset(); }

    void fileBlocksFollowTheLength_data();
    void fileBlocksFollowTheLength();
    void hugeFileIsCountedWithoutOverflow();
    void openDialogTakesOnlyExistingFiles_data();
    void openDialogTakesOnlyExistingFiles();
    void saveDialogNamesTheFileToReceive();
    void switchingDirectionDiscardsTheFile();
    void drops_data();
    void drops();
    void fileHandedOverBeforeShowing();
    void disguisedFileNameIsShownSafely();
    void longFileNameIsCutInTheMiddle();
    void onlyRegularFilesAreTaken_data();
    void onlyRegularFilesAreTaken();

private:
    // Replaced in init and reset in cleanup, so nothing held in it carries from one row to the
    // next.
    std::unique_ptr<WindowWorld> world_;
};

// Blocks are the byte count divided by 512, rounded up. 513 bytes give one full block and one
// block of a single byte, so 2; an empty file counts 0.
void TFTPWndFileTest::fileBlocksFollowTheLength_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("blocks");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one block") << 512 << 1;
    QTest::newRow("one byte more") << 513 << 2;
    QTest::newRow("three blocks") << 1536 << 3;
}

// The window's block count and its progress bar's maximum must both equal the expected number.
void TFTPWndFileTest::fileBlocksFollowTheLength()
{
    QFETCH(int, bytes);
    QFETCH(int, blocks);
    ProbeWnd* w = world_->Open();
    w->SetSendFile(world_->MakeFile("fw.bin", std::string(std::size_t(bytes), 'x')));
    QCOMPARE(FileBlocks(*w), std::int64_t(blocks));
    QCOMPARE(w->TransferPBar()->maximum(), blocks);
}

void TFTPWndFileTest::hugeFileIsCountedWithoutOverflow()
{
    // 4 TiB and one byte, as a sparse file: more blocks than 32 bits hold.
    constexpr std::uint64_t bytes = (std::uint64_t(1) << 42) + 1;
    const auto path = world_->files / "disk.img";
    // An empty file is written first and then grown by resize_file. Where sparse files work, the
    // length costs no disk blocks.
    testsupport::TempDir::WriteFile(path, "");
    std::error_code error;
    std::filesystem::resize_file(path, bytes, error);
    // A refused resize skips the test rather than failing it, since the limit belongs to the file
    // system.
    if (error)
        QSKIP("The file system here has no room for a sparse file of 4 TiB.");

    ProbeWnd* w = world_->Open();
    w->SetSendFile(world_->FileAt(path));
    // 2^42 bytes divide into exactly 2^33 blocks of 512 (2^9), and the one extra byte starts one
    // further block: 2^33 + 1.
    QCOMPARE(FileBlocks(*w), std::int64_t((std::uint64_t(1) << 33) + 1));
    // The bar's maximum is an int and cannot hold 2^33 + 1. The test asks only that it stays
    // large, above half of INT_MAX, rather than a truncated or negative value.
    QVERIFY(w->TransferPBar()->maximum() > std::numeric_limits<int>::max() / 2);
    // The title names only the file, not the folder it lies in.
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Send: disk.img"));
}

// "second" is the second dialog's answer. It is empty for a cancelled dialog (answered with
// nullptr), names a folder the test creates, or names a path that is never created.
void TFTPWndFileTest::openDialogTakesOnlyExistingFiles_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("cancelled") << "";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a missing file") << "missing.bin";
}

void TFTPWndFileTest::openDialogTakesOnlyExistingFiles()
{
    QFETCH(QString, second);
    ProbeWnd* w = world_->Open();
    // 600 bytes make 2 blocks: one of 512 and one of 88.
    world_->AnswerFileDialogs(world_->MakeFile("fw.bin", std::string(600, 'x')));
    w->FileBtn()->click();
    QCOMPARE(w->FileFld()->text(), QStringLiteral("fw.bin"));
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Send: fw.bin"));
    QCOMPARE(FileBlocks(*w), std::int64_t(2));
    // front() is the request made by the first click, while the window is in Send mode.
    const FileDialogRequest& request = world_->dialogs.FileRequests().front();
    QCOMPARE(request.kind, FileDialogKind::Open);
    QCOMPARE(request.filter, QStringLiteral("All Files (*)"));

    // The folder is made in every row, but only the "a folder" row answers the dialog with it.
    std::filesystem::create_directory(world_->files / "folder");
    world_->AnswerFileDialogs(second.isEmpty() ? nullptr : world_->FileAt(world_->files / second.toStdString()));
    w->FileBtn()->click();
    // Two requests prove the second dialog was shown. The unchanged field below therefore comes
    // from the answer being refused, not from the click doing nothing.
    QCOMPARE(world_->dialogs.FileRequests().size(), std::size_t(2));
    QCOMPARE(w->FileFld()->text(), QStringLiteral("fw.bin"));
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Send: fw.bin"));
    QCOMPARE(FileBlocks(*w), std::int64_t(2));
}

// Receive mode asks for a Save dialog instead of Open, and carries its chosen name into later
// dialogs.
void TFTPWndFileTest::saveDialogNamesTheFileToReceive()
{
    // In Send mode 5000 bytes would make 10 blocks. The switch to Receive drops that file, so none
    // of it shows below.
    ProbeWnd* w = world_->ReadyToSend("fw.bin", std::string(5000, 'x'));
    w->TypeBBtn(WindowState::DirectionReceive)->click();

    // A name that does not exist yet is what the save dialog is for.
    world_->AnswerFileDialogs(world_->FileAt(world_->files / "startup-config"));
    w->FileBtn()->click();
    QCOMPARE(w->FileFld()->text(), QStringLiteral("startup-config"));
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Receive: startup-config"));
    // Start enables on a name alone, with nothing on disk to count.
    QVERIFY(w->StartBtn()->isEnabled());
    QCOMPARE(w->TransferPBar()->maximum(), 0);
    QCOMPARE(FileBlocks(*w), std::int64_t(0));  // nothing to send

    // Cancelling the second dialog keeps the name chosen by the first.
    world_->AnswerFileDialogs(nullptr);
    w->FileBtn()->click();
    QCOMPARE(w->FileFld()->text(), QStringLiteral("startup-config"));

    const auto& requests = world_->dialogs.FileRequests();
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(requests[0].kind, FileDialogKind::Save);
    // The Save filter adds a text-file choice that Send mode's Open dialog lacks.
    QCOMPARE(requests[0].filter, QStringLiteral("All Files (*);;Text Files (*.asc *.ascii *.text *.txt)"));
    // With no name yet, the first dialog proposes a prompt as the default name. The second
    // proposes the name already chosen.
    QCOMPARE(requests[0].defaultName, QStringLiteral("Type the filename exactly"));
    QCOMPARE(requests[1].defaultName, QStringLiteral("startup-config"));
}

// Each change of direction drops the chosen file, while pressing the direction already pressed
// keeps it.
void TFTPWndFileTest::switchingDirectionDiscardsTheFile()
{
    ProbeWnd* w = world_->ReadyToSend("fw.bin", "data");
    TFTP_BBtn* send = w->TypeBBtn(WindowState::DirectionSend);
    TFTP_BBtn* receive = w->TypeBBtn(WindowState::DirectionReceive);

    receive->click();
    QCOMPARE(w->State().setUp.direction, WindowState::DirectionReceive);
    // fw.bin from Send mode is gone, and the field falls back to its no-file text.
    QCOMPARE(w->FileFld()->text(), QStringLiteral("No file selected"));
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Receive: No file selected"));
    // With no file, Start cannot enable.
    QVERIFY(!w->StartBtn()->isEnabled());
    // The two buttons act as a pair: exactly one of them has its value set.
    QVERIFY(receive->Value() && !send->Value());

    // Pressing the current direction again changes nothing.
    world_->AnswerFileDialogs(world_->FileAt(world_->files / "running-config"));
    // A name is chosen in Receive mode, then Receive is pressed again. The name stays, so only a
    // real switch discards.
    w->FileBtn()->click();
    receive->click();
    QCOMPARE(w->FileFld()->text(), QStringLiteral("running-config"));
    QVERIFY(receive->Value() && !send->Value());

    // Back in Send mode, running-config is dropped too, as the title shows.
    send->click();
    QCOMPARE(w->State().setUp.direction, WindowState::DirectionSend);
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Send: No file selected"));
    QVERIFY(send->Value() && !receive->Value());
}

// Each row gives the state the window is in, the dropped entries in order, the messages expected
// in order, and the file field's text afterwards.
void TFTPWndFileTest::drops_data()
{
    // Entries: a name is a file, "folder/" a folder, "http..." a web link.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("taken");
    const QStringList none;
    QTest::newRow("send, a file") << "send" << QStringList{"new.bin"} << none << "new.bin";
    // A refused folder keeps the file chosen before.
    QTest::newRow("send, a folder") << "send" << QStringList{"folder/"} << QStringList{FolderDropped} << "earlier.bin";
    // Each folder reports on its own. The first file after them is taken, and later.bin, which
    // follows it, is ignored.
    QTest::newRow("send, two folders then files") << "send" << QStringList{"folder/", "other/", "new.bin", "later.bin"}
                                                  << QStringList{FolderDropped, FolderDropped} << "new.bin";
    // A web link is passed over with no message, and the file after it is taken.
    QTest::newRow("send, a web link then a file")
        << "send" << QStringList{"https://example.com/fw.bin", "new.bin"} << none << "new.bin";
    // Switching to Receive already dropped earlier.bin, so the field shows no file, and the
    // refused drop does not change that.
    QTest::newRow("receive, a file") << "receive" << QStringList{"new.bin"} << QStringList{InReceiveMode}
                                     << "No file selected";
    QTest::newRow("receive, a folder") << "receive" << QStringList{"folder/"} << QStringList{InReceiveMode}
                                       << "No file selected";
    // During a transfer a drop is ignored without a message, even one with a folder in it.
    QTest::newRow("running") << "running" << QStringList{"new.bin", "folder/"} << none << "earlier.bin";
    // Once the transfer has finished, a dropped file is taken and sets the window up anew.
    QTest::newRow("finished") << "finished" << QStringList{"new.bin"} << none << "new.bin";
}

void TFTPWndFileTest::drops()
{
    QFETCH(QString, state);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, messages);
    QFETCH(QString, taken);
    // earlier.bin is 3000 bytes, or 6 blocks (5 × 512 = 2560, plus 440). Each dropped file is 100
    // bytes, or 1 block. These are the two counts checked at the end.
    ProbeWnd* w = world_->ReadyToSend("earlier.bin", std::string(3000, 'e'));
    if (state == "receive")
        w->TypeBBtn(WindowState::DirectionReceive)->click();
    // Start without a tick leaves the transfer running. One tick lets the small file finish.
    if (state == "running" || state == "finished") {
        w->StartBtn()->click();
        if (state == "finished")
            world_->Tick();
    }
    // Title and status are captured before the drop, to show which rows leave them as they were.
    const QString title = w->windowTitle();
    const int status = w->State().status;
    QList<QUrl> urls;
    for (const QString& entry : entries) {
        if (entry.startsWith("http")) {
            urls << QUrl(entry);
        } else if (entry.endsWith('/')) {
            // chopped(1) removes the trailing slash, so the entry "folder/" makes the folder
            // "folder" and its URL.
            std::filesystem::create_directory(world_->files / entry.chopped(1).toStdString());
            urls << QUrl::fromLocalFile(
                QString::fromStdString((world_->files / entry.chopped(1).toStdString()).string()));
        } else {
            world_->MakeFile(entry.toStdString(), std::string(100, 'n'));
            urls << QUrl::fromLocalFile(QString::fromStdString((world_->files / entry.toStdString()).string()));
        }
    }

    Drop(w->FileDropper(), urls);
    QCOMPARE(world_->Messages(), messages);
    QCOMPARE(w->FileFld()->text(), taken);
    // No row's drop changes the status, not even the finished row, where the file is replaced.
    QCOMPARE(w->State().status, status);
    if (state == "finished") {
        // Set up anew: the title names the new file, without the mark of a
        // success that was not its.
        QCOMPARE(w->windowTitle(), "TFTP Send: " + taken);
        return;
    }
    // In the receive and running rows, the refused or ignored drop leaves the title untouched.
    if (state != "send") {
        QCOMPARE(w->windowTitle(), title);
        return;
    }
    QCOMPARE(w->windowTitle(), "TFTP Send: " + taken);
    // Only send rows get here. A refused drop leaves earlier.bin's 6 blocks, and a taken new.bin
    // counts 1.
    QCOMPARE(FileBlocks(*w), std::int64_t(taken == "new.bin" ? 1 : 6));
}

// The window is built directly rather than through world_->Open, and it gets its file before it is
// first shown.
void TFTPWndFileTest::fileHandedOverBeforeShowing()
{
    // As the application does for a document it was asked to open.
    auto w = std::make_unique<ProbeWnd>();
    w->SetSendFile(world_->MakeFile("image.bin", std::string(1025, 'i')));
    w->show();
    QCOMPARE(w->State().setUp.direction, WindowState::DirectionSend);
    QCOMPARE(w->FileFld()->text(), QStringLiteral("image.bin"));
    QCOMPARE(w->windowTitle(), QStringLiteral("TFTP Send: image.bin"));
    // 1025 bytes make two full blocks of 512 and one block of a single byte, so 3.
    QCOMPARE(FileBlocks(*w), std::int64_t(3));
    // Start waits for an address.
    QVERIFY(!w->StartBtn()->isEnabled());
    // With the fixture's server address, the set-up is complete.
    w->AddressFld()->setText(ServerAddress);
    QVERIFY(w->StartBtn()->isEnabled());
}

void TFTPWndFileTest::disguisedFileNameIsShownSafely()
{
    // A right-to-left override would show "invoice\u202Egpj.exe" as
    // "invoiceexe.jpg"; a tag character above U+FFFF hides in a surrogate pair.
    const char32_t tag = 0xE0001;
    const QString name = QString::fromUtf8("invoice\u202Egpj") + QString::fromUcs4(&tag, 1) + ".exe";
    const QString bad(QChar::ReplacementCharacter);
    // Each disguising character becomes one replacement character. The override becomes one, and
    // the surrogate pair becomes one as a whole, not one per half.
    const QString shown = "invoice" + bad + "gpj" + bad + ".exe";
    ProbeWnd* w = world_->Open();
    // toStdString gives UTF-8, which becomes the name on disk.
    w->SetSendFile(world_->MakeFile(name.toStdString(), "x"));
    QCOMPARE(w->FileFld()->text(), shown);
    QCOMPARE(w->windowTitle(), "TFTP Send: " + shown);

    // The window menu is enabled so its captions can be read; the title listed there must be
    // cleaned as well.
    Window_Methods::EnableWindowMenu();
    QStringList captions;
    for (MenuItem* entry : world_->menu.Items(world_->menu.WindowMenu()))
        captions << entry->Action()->text();
    // On failure, the message lists all captions joined by '|'.
    QVERIFY2(captions.contains("TFTP Send: " + shown), qPrintable(captions.join('|')));
}

void TFTPWndFileTest::longFileNameIsCutInTheMiddle()
{
    // 21 + 60 + 22 = 103 characters, long enough that the label must shorten it.
    const QString name = QStringLiteral("core-router-firmware-") + QString(60, QLatin1Char('x')) +
        QStringLiteral("-release-candidate.bin");
    ProbeWnd* w = world_->Open();
    w->SetSendFile(world_->MakeFile(name.toStdString(), "x"));
    FilenameField* label = w->FileFld();
    QCOMPARE(label->text(), name);  // the title and the menu keep the whole name
    // ShownText is what the label draws: a shortened form of text().
    const QString shown = label->ShownText();
    // 0x2026 is the horizontal ellipsis, which marks where the middle was cut.
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith(QStringLiteral("core")) && shown.endsWith(QStringLiteral(".bin")), qPrintable(shown));
    // The shortened form fits within the label's contents width.
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    const QString path = QString::fromStdString((world_->files / name.toStdString()).string());
    // The whole path stays available, and the tool tip carries it.
    QCOMPARE(label->WholePath(), path);
    QVERIFY2(label->toolTip().contains(path), qPrintable(label->toolTip()));

    w->SetSendFile(world_->MakeFile("fw.bin", "x"));  // a short name is shown whole
    QCOMPARE(label->ShownText(), QStringLiteral("fw.bin"));
    w->TypeBBtn(WindowState::DirectionReceive)->click();  // no file, no path
    QCOMPARE(label->toolTip(), QString());
}

// Four kinds by three routes give twelve rows, named like "fifo, drop".
void TFTPWndFileTest::onlyRegularFilesAreTaken_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("route");
    for (const char* kind : {"fifo", "link to a fifo", "device", "socket"}) {
        for (const char* route : {"open dialog", "drop", "handed over"})
            QTest::addRow("%s, %s", kind, route) << kind << route;
    }
}

void TFTPWndFileTest::onlyRegularFilesAreTaken()
{
    // Opening a FIFO would wait for a writer and hold every window: the file
    // is refused from its status, before anything opens it.
    QFETCH(QString, kind);
    QFETCH(QString, route);
    const std::filesystem::path path = world_->files / "special";
    QVERIFY(MakeSpecialFile(kind, path));
    const FolderItemPtr special = world_->FileAt(path);
    // A 3000-byte file is chosen first, so a refusal shows as that file staying, with its 6
    // blocks.
    ProbeWnd* w = world_->ReadyToSend("earlier.bin", std::string(3000, 'e'));

    // There are three routes: an answer to the open dialog, a drop of the file's URL, or
    // SetSendFile directly.
    if (route == "open dialog") {
        world_->AnswerFileDialogs(special);
        w->FileBtn()->click();
    } else if (route == "drop") {
        Drop(w->FileDropper(), {QUrl::fromLocalFile(QString::fromStdString(path.string()))});
    } else {
        w->SetSendFile(special);
    }
    // Exactly one message, whatever the route.
    QCOMPARE(world_->Messages(), QStringList{NotRegular});
    QCOMPARE(w->FileFld()->text(), QStringLiteral("earlier.bin"));
    // GetFile checks the stored file, not only the label's text.
    QCOMPARE(w->FileFld()->GetFile()->Name(), std::string("earlier.bin"));
    QCOMPARE(FileBlocks(*w), std::int64_t(6));
}

// QTEST_MAIN supplies main with an application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TFTPWndFileTest)
#include "TFTPWndFileTest.moc"
