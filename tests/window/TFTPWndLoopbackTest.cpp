// A real transfer window on the real backend against tftpd-hpa on loopback:
// it sends a file to the server and then, in a second window, receives it
// back, both compared byte for byte; then names on the server differing from
// the local ones: a file received from a folder of the server's root, and one
// sent under another name. Traffic never leaves 127.0.0.1.

#include "controls/FilenameField.h"
#include "controls/IP_Field.h"
#include "controls/PushButton_Glue.h"
#include "controls/TFTP_BBtn.h"
#include "controls/TFTP_Button.h"
#include "controls/TextFieldTFTP.h"
#include "shell/Menu.h"
#include "support/TempDir.h"
#include "support/TftpPackets.h"
#include "support/TftpdServer.h"
#include "support/gui/DialogResponder.h"
#include "window/ElidedLabel.h"
#include "window/TFTP_Wnd.h"

#include <QPointer>
#include <QtTest>

#include <memory>

using namespace ostrel;
using testsupport::TempDir;
using testsupport::TftpdServer;

namespace {

constexpr int TransferDeadlineMs = 60000;
const QString Succeeded = QStringLiteral("Transfer completed successfully");

// A shown window that the test owns and closes.
std::unique_ptr<TFTP_Wnd> OpenWindow()
{
    std::unique_ptr<TFTP_Wnd> window(new TFTP_Wnd);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

}  // namespace

class TFTPWndLoopbackTest : public QObject {
    Q_OBJECT

private slots:
    void sendsAndReceivesAgainstTftpd();
    void namesOnTheServerDifferFromTheLocalOnes();
};

void TFTPWndLoopbackTest::sendsAndReceivesAgainstTftpd()
{
    TftpdServer server;
    Menu menu;
    DialogResponder dialogs;
    TempDir local;
    TempDir fetched;
    // Some hundreds of blocks and a short last one.
    const std::string content = testsupport::packets::Pattern(700 * 512 + 123);
    TempDir::WriteFile(local / "firmware.bin", content);

    std::unique_ptr<TFTP_Wnd> sender = OpenWindow();
    sender->SetSendFile(std::make_shared<FolderItem>(local / "firmware.bin"));
    sender->AddressFld()->setText(QString::fromStdString(server.ClientAddress()));
    sender->StartBtn()->click();
    QCOMPARE(sender->StartBtn()->text(), QStringLiteral("S&top..."));
    QTRY_COMPARE_WITH_TIMEOUT(sender->ErrorFld()->text(), Succeeded, TransferDeadlineMs);
    QCOMPARE(sender->StartBtn()->text(), QStringLiteral("Close"));
    QCOMPARE(TempDir::ReadFile(server.Root() / "firmware.bin"), content);

    std::unique_ptr<TFTP_Wnd> receiver = OpenWindow();
    receiver->TypeBBtn(TransferWindowState::DirectionReceive)->click();
    dialogs.SetFileAnswer(
        [&fetched](const FileDialogRequest&) { return std::make_shared<FolderItem>(fetched / "firmware.bin"); });
    receiver->FileBtn()->click();
    receiver->AddressFld()->setText(QString::fromStdString(server.ClientAddress()));
    receiver->StartBtn()->click();
    QTRY_COMPARE_WITH_TIMEOUT(receiver->ErrorFld()->text(), Succeeded, TransferDeadlineMs);
    QCOMPARE(TempDir::ReadFile(fetched / "firmware.bin"), content);
    QVERIFY(dialogs.Messages().empty());
}

void TFTPWndLoopbackTest::namesOnTheServerDifferFromTheLocalOnes()
{
    TftpdServer server;
    Menu menu;
    DialogResponder dialogs;
    TempDir local;
    const std::string config = testsupport::packets::Pattern(3 * 512 + 40);
    const std::string firmware = testsupport::packets::Pattern(5 * 512);
    std::filesystem::create_directories(server.Root() / "configs");
    TempDir::WriteFile(server.Root() / "configs" / "r1.cfg", config);
    TempDir::WriteFile(local / "fw-2.4.1-build77.bin", firmware);
    const QString address = QString::fromStdString(server.ClientAddress());

    // Receive: the server's path typed first, then the file to save into.
    std::unique_ptr<TFTP_Wnd> receiver = OpenWindow();
    receiver->TypeBBtn(TransferWindowState::DirectionReceive)->click();
    receiver->RemoteFld()->insert(QStringLiteral("configs/r1.cfg"));
    QString proposed;
    dialogs.SetFileAnswer([&](const FileDialogRequest& request) {
        proposed = request.defaultName;
        return std::make_shared<FolderItem>(local / "router1.cfg");
    });
    receiver->FileBtn()->click();
    QCOMPARE(proposed, QStringLiteral("r1.cfg"));
    receiver->AddressFld()->setText(address);
    receiver->StartBtn()->click();
    QTRY_COMPARE_WITH_TIMEOUT(receiver->ErrorFld()->text(), Succeeded, TransferDeadlineMs);
    QCOMPARE(TempDir::ReadFile(local / "router1.cfg"), config);

    // Send under the name the device expects.
    std::unique_ptr<TFTP_Wnd> sender = OpenWindow();
    sender->SetSendFile(std::make_shared<FolderItem>(local / "fw-2.4.1-build77.bin"));
    sender->RemoteFld()->selectAll();
    sender->RemoteFld()->insert(QStringLiteral("fw.bin"));
    sender->AddressFld()->setText(address);
    sender->StartBtn()->click();
    QTRY_COMPARE_WITH_TIMEOUT(sender->ErrorFld()->text(), Succeeded, TransferDeadlineMs);
    QCOMPARE(TempDir::ReadFile(server.Root() / "fw.bin"), firmware);
    QVERIFY(!std::filesystem::exists(server.Root() / "fw-2.4.1-build77.bin"));
    QVERIFY(sender->ErrorFld()->accessibleDescription().startsWith(
        QStringLiteral("Transfer completed successfully\n\nSent fw-2.4.1-build77.bin as fw.bin.")));
    QVERIFY(dialogs.Messages().empty());
}

QTEST_MAIN(TFTPWndLoopbackTest)
#include "TFTPWndLoopbackTest.moc"
