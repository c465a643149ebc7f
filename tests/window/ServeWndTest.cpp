// The Serve window off screen, in the simulation: the test plays the
// clients. Start on a port of its own, a read and a write shown in the table
// with their outcomes, Details, Save Log, the choices kept for the next
// window, the ways offered when the port needs a privilege, the question
// before running transfers are stopped, and the keyboard's way through.

#include "platform/gui/WindowList.h"
#include "shell/Menu.h"
#include "support/TempDir.h"
#include "support/TftpPackets.h"
#include "support/gui/DialogResponder.h"
#include "support/sim/SimWorld.h"
#include "window/ElidedLabel.h"
#include "window/Serve_Wnd.h"
#include "window/TransferDetailsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace ostrel;
namespace pk = ostrel::testsupport::packets;
using testsupport::TempDir;

namespace {

// A DATA packet holds a 4-byte header and up to 512 bytes; any shorter packet ends a read.
constexpr int Port = 6969;
constexpr const char* ClientIP = "192.0.2.50";
constexpr int ClientPort = 2001;
constexpr int BlockBytes = 512;
constexpr int DataHeaderBytes = 4;

// Reads the test's list on every call, so a change to interfaces_ shows at the window's next
// interfaces poll.
class FakeInterfaces : public ServeInterfaces {
public:
    explicit FakeInterfaces(std::vector<Address>* list)
        : list_(list)
    {
    }
    std::vector<Address> Addresses() const override { return *list_; }

private:
    std::vector<Address>* list_;
};

// Records every call in the test's list. The helper always fails; the administrator way returns a
// real UDP socket.
class FakePortAccess : public ServePortAccess {
public:
    explicit FakePortAccess(QStringList* calls)
        : calls_(calls)
    {
    }
    Result BindWithHelper(const QString& address, int port) override
    {
        *calls_ << QStringLiteral("helper %1 %2").arg(address).arg(port);
        return Result{-1, QStringLiteral("the helper is not installed")};
    }
    Result BindAsAdministrator(const QString& address, int port) override
    {
        *calls_ << QStringLiteral("administrator %1 %2").arg(address).arg(port);
        // A socket bound as the helper would bind it (on loopback, any
        // port: the simulation serves on its number; nothing is sent on it).
        const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // sin_port stays zero from the value-initialisation, so the system picks any free port on
        // loopback.
        sockaddr_in loopback{};
        loopback.sin_family = AF_INET;
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket, reinterpret_cast<const sockaddr*>(&loopback), sizeof loopback);
        return Result{socket, QString()};
    }

private:
    QStringList* calls_;
};

}  // namespace

class ServeWndTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void servesAReadAndAWriteAndShowsThemWithTheirRecords();
    void choicesAreKeptForTheNextWindow();
    void aPortThatNeedsAPrivilegeOffersTheWaysOn();
    void closingWhileTransfersRunAsksFirst();
    void tabGoesThroughTheControlsInReadingOrder();

private:
    Serve_Wnd* Open();
    // Sets the folder through the folder chooser.
    void ChooseServed(Serve_Wnd* window);
    void Start(Serve_Wnd* window, int port = Port);
    // The one datagram sent since the last look.
    sim::SentDatagram One();
    // Plays a lock-step client to the end of a read; the bytes received.
    std::string Read(const std::string& name, int clientPort);
    void Write(const std::string& name, const std::string& bytes, int clientPort);
    QString Cell(Serve_Wnd* window, int row, int column) const;

    std::unique_ptr<sim::SimWorld> world_;
    std::unique_ptr<Menu> menu_;
    std::unique_ptr<DialogResponder> dialogs_;
    std::unique_ptr<TempDir> dir_;
    std::vector<ServeInterfaces::Address> interfaces_;
    QStringList accessCalls_;
    // QPointer, so cleanup skips windows that have already been deleted, for example when closed
    // with delete-on-close.
    std::vector<QPointer<Serve_Wnd>> windows_;
};

void ServeWndTest::init()
{
    // A fresh simulated world for each test, so no timers, ports or sent datagrams carry over.
    world_ = std::make_unique<sim::SimWorld>();
    menu_ = std::make_unique<Menu>();
    dialogs_ = std::make_unique<DialogResponder>();
    dir_ = std::make_unique<TempDir>();
    // Settings go to a scratch place, never the user's.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((*dir_ / "settings").string()));
    std::filesystem::create_directories(*dir_ / "served");
    // 700 bytes make one full block of 512 and a last one of 188, so a read of it takes two DATA
    // packets.
    TempDir::WriteFile(*dir_ / "served" / "fw.bin", pk::Pattern(700));
    // One ordinary interface and one loopback; the loopback one is left out of the devices' list
    // when serving on all addresses.
    interfaces_ = {{QStringLiteral("192.168.1.10"), QStringLiteral("enp3s0"), false},
                   {QStringLiteral("127.0.0.1"), QStringLiteral("lo"), true}};
    accessCalls_.clear();
}

void ServeWndTest::cleanup()
{
    // Windows hold timers and sockets of this world: they go first.
    for (const QPointer<Serve_Wnd>& window : windows_)
        delete window.data();
    windows_.clear();
    // Runs the pending deferred deletions now, while the world they may refer to still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dialogs_.reset();
    menu_.reset();
    world_.reset();
    // The temporary folder goes last, since the settings file lives in it.
    dir_.reset();
}

Serve_Wnd* ServeWndTest::Open()
{
    auto* window =
        new Serve_Wnd(std::make_unique<FakeInterfaces>(&interfaces_), std::make_unique<FakePortAccess>(&accessCalls_));
    windows_.emplace_back(window);
    window->show();
    return window;
}

void ServeWndTest::ChooseServed(Serve_Wnd* window)
{
    const auto served = std::make_shared<FolderItem>(*dir_ / "served");
    dialogs_->SetFileAnswer([served](const FileDialogRequest& request) {
        // Answers only folder requests; any other file dialog gets no choice.
        return request.kind == FileDialogKind::Folder ? served : nullptr;
    });
    window->FolderBtn()->click();
}

void ServeWndTest::Start(Serve_Wnd* window, int port)
{
    // The folder first, since Start is disabled while none is set.
    ChooseServed(window);
    window->PortBox()->setValue(port);
    window->StartBtn()->click();
}

sim::SentDatagram ServeWndTest::One()
{
    auto sent = world_->TakeSent();
    if (sent.size() != 1)
        qWarning("%zu datagrams sent, one expected", sent.size());
    // An empty datagram when nothing was sent, so callers fail on its content instead of reading
    // past the end.
    return sent.empty() ? sim::SentDatagram{} : sent.back();
}

std::string ServeWndTest::Read(const std::string& name, int clientPort)
{
    // Opcode 1 is a read request. Each ACK goes to the port the DATA came from, which is the
    // transfer's own port, not Port.
    world_->Inject(ClientIP, clientPort, Port, pk::Request(1, name, "octet"));
    std::string content;
    for (std::int64_t block = 1;; ++block) {
        const sim::SentDatagram data = One();
        content += data.data.substr(DataHeaderBytes);
        world_->Inject(ClientIP, clientPort, data.fromPort, pk::Ack(block));
        // For fw.bin, block 1 is 516 bytes and block 2 is 192 bytes, so the loop stops after
        // acknowledging block 2.
        if (data.data.size() < std::size_t{DataHeaderBytes + BlockBytes})
            return content;
    }
}

void ServeWndTest::Write(const std::string& name, const std::string& bytes, int clientPort)
{
    // Opcode 2 is a write request. ACK 0 comes from the transfer's port, and one block shorter
    // than 512 ends the write.
    world_->Inject(ClientIP, clientPort, Port, pk::Request(2, name, "octet"));
    const sim::SentDatagram ack0 = One();
    QCOMPARE(ack0.data, pk::Ack(0));
    world_->Inject(ClientIP, clientPort, ack0.fromPort, pk::Data(1, bytes));
    QCOMPARE(One().data, pk::Ack(1));
}

QString ServeWndTest::Cell(Serve_Wnd* window, int row, int column) const
{
    return window->Table()->model()->index(row, column).data().toString();
}

void ServeWndTest::servesAReadAndAWriteAndShowsThemWithTheirRecords()
{
    Serve_Wnd* window = Open();
    window->UploadsBox()->setCurrentIndex(static_cast<int>(UploadPolicy::NewNames));
    // Set as the user would, since the window acts on activation rather than on the index alone.
    emit window->UploadsBox()->activated(static_cast<int>(UploadPolicy::NewNames));
    Start(window);
    QVERIFY(window->Serving());
    QCOMPARE(window->StartBtn()->text(), QStringLiteral("S&top"));
    QVERIFY(!window->PortBox()->isEnabled());
    QCOMPARE(window->StatusFld()->text(),
             QString::fromUtf8("Serving on all addresses, port 6969 \u00B7 0 running "
                               "\u00B7 0 served today \u00B7 0 bytes"));
    QCOMPARE(window->DevicesFld()->text(), QStringLiteral("192.168.1.10 (enp3s0)"));
    // The note shows because 6969 is not the port devices ask on.
    QVERIFY(window->PortNoteFld()->isVisibleTo(window));

    // A read, then a write; each shows once the window looks.
    QCOMPARE(Read("fw.bin", ClientPort), pk::Pattern(700));
    Write("cfg", "config", ClientPort + 1);
    world_->Advance(Serve_Wnd::PollMs);
    // Newest first: the write is row 0 and the read row 1.
    QCOMPARE(window->Table()->model()->rowCount(), 2);
    QCOMPARE(Cell(window, 0, ServeView::DirectionColumn), QStringLiteral("Write"));
    // The write waits a moment after its last ACK, for a repeated block.
    QCOMPARE(Cell(window, 0, ServeView::OutcomeColumn), QStringLiteral("Running"));
    QCOMPARE(Cell(window, 1, ServeView::NameColumn), QStringLiteral("fw.bin"));
    QCOMPARE(Cell(window, 1, ServeView::OutcomeColumn), QStringLiteral("Transfer completed successfully"));
    QCOMPARE(Cell(window, 1, ServeView::ClientColumn), QStringLiteral("192.0.2.50:2001"));
    world_->Advance(10 * Serve_Wnd::PollMs);
    QCOMPARE(Cell(window, 0, ServeView::OutcomeColumn), QStringLiteral("Transfer completed successfully"));
    QCOMPARE(TempDir::ReadFile(*dir_ / "served" / "cfg"), std::string("config"));
    QVERIFY(window->StatusFld()->text().contains(QStringLiteral("2 served today")));

    // A refused one: the name exists, and only new names may be written.
    world_->Inject(ClientIP, ClientPort + 2, Port, pk::Request(2, "fw.bin", "octet"));
    world_->Advance(Serve_Wnd::PollMs);
    QCOMPARE(Cell(window, 0, ServeView::OutcomeColumn), QStringLiteral("Refused: File already exists. (ERROR 6)"));

    // Details of the read, from the keyboard.
    window->Table()->setFocus();
    // Row 2 is the read, below the refusal (0) and the write (1).
    window->Table()->setCurrentIndex(window->Table()->model()->index(2, 0));
    QTest::keyClick(window->Table(), Qt::Key_Return);
    QVERIFY(window->DetailsDialog());
    const QString record = window->DetailsDialog()->Text();
    QVERIFY2(record.contains(QStringLiteral("fw.bin")), qPrintable(record));
    QVERIFY2(record.contains(QStringLiteral("SHA-256")), qPrintable(record));

    // The interfaces change: the devices' list follows.
    interfaces_.push_back({QStringLiteral("10.1.2.3"), QStringLiteral("wlan0"), false});
    // The loopback interface stays left out after the change.
    world_->Advance(Serve_Wnd::InterfacesPollMs);
    QCOMPARE(window->DevicesFld()->text(), QStringLiteral("192.168.1.10 (enp3s0)\n10.1.2.3 (wlan0)"));

    // Save Log: the table and every record.
    const auto log = std::make_shared<FolderItem>(*dir_ / "serve.log");
    dialogs_->SetFileAnswer(
        [log](const FileDialogRequest& request) { return request.kind == FileDialogKind::Save ? log : nullptr; });
    QVERIFY(menu_->Dispatch(QStringLiteral("FileSaveLog"), 0));
    const QString text = QString::fromStdString(TempDir::ReadFile(log->Path()));
    QVERIFY2(text.contains(QStringLiteral("192.0.2.50:2001\tRead\tfw.bin")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Write\tcfg")));
    // Two records carry a checksum, the read and the write; the refused request has none.
    QCOMPARE(text.count(QStringLiteral("SHA-256")), 2);

    // Clear keeps nothing finished.
    window->ClearBtn()->click();
    // All three rows have finished by now, so none is left and Clear disables itself.
    QCOMPARE(window->Table()->model()->rowCount(), 0);
    QVERIFY(!window->ClearBtn()->isEnabled());
}

void ServeWndTest::choicesAreKeptForTheNextWindow()
{
    Serve_Wnd* first = Open();
    ChooseServed(first);
    first->PortBox()->setValue(1069);
    first->UploadsBox()->setCurrentIndex(static_cast<int>(UploadPolicy::Versions));
    emit first->UploadsBox()->activated(static_cast<int>(UploadPolicy::Versions));
    // Index 1 is the first interface after "All addresses".
    first->AddressBox()->setCurrentIndex(1);
    emit first->AddressBox()->activated(1);
    first->ListeningPortBox()->setChecked(true);
    first->OverallBox()->setValue(20);
    first->PerClientBox()->setValue(2);
    QTest::keyClicks(first->ClientsFld(), QStringLiteral("192.168.1.0/24 10.0.0.0/33"));
    QCOMPARE(first->ClientsProblemFld()->text(),
             QString::fromUtf8("\u201C10.0.0.0/33\u201D is not an address or a network (such as 192.168.1.0/24)."));
    QVERIFY(!first->StartBtn()->isEnabled());
    QTest::keyClick(first->ClientsFld(), Qt::Key_Backspace);
    QTest::keyClick(first->ClientsFld(), Qt::Key_Backspace);
    QTest::keyClicks(first->ClientsFld(), QStringLiteral("8"));
    QVERIFY(first->ClientsProblemFld()->isHidden());
    QVERIFY(first->StartBtn()->isEnabled());
    const ServeChoices chosen = first->Choices();
    // Closing stores the choices in the scratch settings, which the next window reads.
    first->close();

    Serve_Wnd* second = Open();
    QCOMPARE(second->Choices(), chosen);
    QCOMPARE(second->PortBox()->value(), 1069);
    QCOMPARE(second->UploadsBox()->currentText(), QStringLiteral("Keep earlier versions"));
    QCOMPARE(second->AddressBox()->currentText(), QStringLiteral("192.168.1.10 (enp3s0)"));
    QCOMPARE(second->ClientsFld()->text(), QStringLiteral("192.168.1.0/24 10.0.0.0/8"));
    QVERIFY(second->ListeningPortBox()->isChecked());
    QCOMPARE(second->OverallBox()->value(), 20);
    QCOMPARE(second->PerClientBox()->value(), 2);
    QVERIFY(second->FolderFld()->text().endsWith(QStringLiteral("served")));
}

void ServeWndTest::aPortThatNeedsAPrivilegeOffersTheWaysOn()
{
    Serve_Wnd* window = Open();
    // Only the next bind fails, so a later start, or the other port, binds normally.
    world_->FailNextBind(EACCES);
    Start(window, ServeSettings::DefaultPort);
    QVERIFY(!window->Serving());
    QVERIFY(window->ProblemFld()->text().startsWith(QStringLiteral("Port 69 needs a privilege")));
    for (QPushButton* way : {window->HelperBtn(), window->AdministratorBtn(), window->OtherPortBtn()})
        QVERIFY2(way->isVisibleTo(window), qPrintable(way->text()));

    window->HelperBtn()->click();
    QVERIFY(window->ProblemFld()->text().endsWith(QStringLiteral("That did not work: the helper is not installed")));
    // The address is empty because all addresses are chosen, which leaves two spaces between the
    // words.
    QCOMPARE(accessCalls_, (QStringList{"helper  69"}));

    // Switches to ServeChoices::UnprivilegedPort and starts there; the note then gives 6969 as the
    // port devices must be told.
    window->OtherPortBtn()->click();
    QVERIFY(window->Serving());
    QVERIFY(window->ProblemFld()->isHidden());
    QVERIFY(!window->HelperBtn()->isVisibleTo(window));
    QCOMPARE(window->PortBox()->value(), ServeChoices::UnprivilegedPort);
    QCOMPARE(window->PortNoteFld()->text(),
             QStringLiteral("Port 6969: tell the devices this port, as they ask on port 69 unless told otherwise."));

    // The socket the administrator's way binds is served on.
    Serve_Wnd* elevated = Open();
    world_->FailNextBind(EACCES);
    Start(elevated, ServeSettings::DefaultPort);
    // The administrator way hands over its own bound socket, which the window serves on.
    elevated->AdministratorBtn()->click();
    QVERIFY(elevated->Serving());
    QCOMPARE(accessCalls_.last(), QStringLiteral("administrator  69"));
    elevated->StartBtn()->click();
    QVERIFY(!elevated->Serving());

    // A port in use names the usual holders and the command that tells.
    Serve_Wnd* other = Open();
    // The first window still serves on 6969, so this bind finds the port in use.
    Start(other, Port);
    QVERIFY(!other->Serving());
    QVERIFY(other->ProblemFld()->text().contains(QStringLiteral("ss -ulpn sport = :6969")));
}

void ServeWndTest::closingWhileTransfersRunAsksFirst()
{
    Serve_Wnd* window = Open();
    Start(window);
    world_->Inject(ClientIP, ClientPort, Port, pk::Request(1, "fw.bin", "octet"));
    // Takes the first DATA, so that only what closing sends is counted later.
    world_->TakeSent();
    // The Action button continues serving, so close() is refused and serving goes on.
    dialogs_->SetMessageAnswer([](const MessageDialogRequest&) { return DialogButton::Action; });  // Continue
    QVERIFY(!window->close());
    QVERIFY(window->Serving());
    QCOMPARE(dialogs_->Messages().back().message, QStringLiteral("Stop serving?"));
    QCOMPARE(dialogs_->Messages().back().alternateCaption, QStringLiteral("Stop Serving"));

    dialogs_->SetMessageAnswer([](const MessageDialogRequest&) { return DialogButton::Alternate; });
    QVERIFY(window->close());
    // The client is told the transfer stopped.
    const auto told = world_->TakeSent();
    QCOMPARE(told.size(), std::size_t{1});
    // The transfer's end is an ERROR packet, opcode 5, sent to the client.
    QCOMPARE(told[0].data.substr(0, 2), std::string("\x00\x05", 2));
}

void ServeWndTest::tabGoesThroughTheControlsInReadingOrder()
{
    Serve_Wnd* window = Open();
    ChooseServed(window);
    window->activateWindow();
    // Keyboard focus only moves in the active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->FolderBtn()->setFocus();
    const QList<QWidget*> expected{
        window->FolderBtn(),  window->AddressBox(), window->PortBox(),      window->UploadsBox(),
        window->ClientsFld(), window->OverallBox(), window->PerClientBox(), window->ListeningPortBox(),
        window->StartBtn(),   window->DevicesFld(), window->Table()};
    for (QWidget* control : expected) {
        QCOMPARE(QApplication::focusWidget(), control);
        // Each control needs a name that assistive tools can read, either an accessible name or
        // its own text.
        QVERIFY2(!control->accessibleName().isEmpty() || !control->property("text").toString().isEmpty(),
                 qPrintable(control->objectName()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

QTEST_MAIN(ServeWndTest)
#include "ServeWndTest.moc"
