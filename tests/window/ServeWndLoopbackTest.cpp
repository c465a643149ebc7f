// A real Serve window on the real backend: its server runs on the I/O
// thread while the window notes and shows the transfers on its own; a
// client of Ostrel's engine fetches a file from it and sends one to it on
// 127.0.0.1, both compared byte for byte, and the table shows both with
// their outcomes. Traffic never leaves 127.0.0.1.

#include "engine/TFTP_Base.h"
#include "engine/TransferOnLoop.h"
#include "server/UploadPolicy.h"
#include "shell/Menu.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"
#include "support/TftpPackets.h"
#include "support/gui/DialogResponder.h"
#include "window/ServeView.h"
#include "window/Serve_Wnd.h"
#include "window/TransferWindowState.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace ostrel;
using testsupport::LoopbackServer;
using testsupport::TempDir;

namespace {

constexpr int TransferDeadlineMs = 60000;
constexpr const char* Loopback = "127.0.0.1";
const QString Succeeded = QStringLiteral("Transfer completed successfully");

// Only the loopback interface, so that the window listens there alone.
class LoopbackOnly : public ServeInterfaces {
public:
    std::vector<Address> Addresses() const override { return {{QString::fromLatin1(Loopback), "lo", true}}; }
};

}  // namespace

class ServeWndLoopbackTest : public QObject {
    Q_OBJECT

private slots:
    void servesAReadAndAWriteFromTheIoThread();
};

void ServeWndLoopbackTest::servesAReadAndAWriteFromTheIoThread()
{
    TempDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString((dir / "settings").string()));
    std::filesystem::create_directories(dir / "served");
    const std::string served = testsupport::packets::Pattern(300 * 512 + 77);
    TempDir::WriteFile(dir / "served" / "fw.bin", served);
    const std::string pushed = testsupport::packets::Pattern(90 * 512);
    TempDir::WriteFile(dir / "r1-confg", pushed);

    Menu menu;
    DialogResponder dialogs;
    auto window = std::make_unique<Serve_Wnd>(std::make_unique<LoopbackOnly>());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    const auto folder = std::make_shared<FolderItem>(dir / "served");
    dialogs.SetFileAnswer([folder](const FileDialogRequest&) { return folder; });
    window->FolderBtn()->click();
    // As the user picks them.
    const int loopback = window->AddressBox()->findText(Loopback, Qt::MatchStartsWith);
    QVERIFY(loopback >= 0);
    window->AddressBox()->setCurrentIndex(loopback);
    emit window->AddressBox()->activated(loopback);
    window->UploadsBox()->setCurrentIndex(static_cast<int>(UploadPolicy::NewNames));
    emit window->UploadsBox()->activated(static_cast<int>(UploadPolicy::NewNames));
    const int port = LoopbackServer::FreePort(Loopback);
    window->PortBox()->setValue(port);
    window->StartBtn()->click();
    QVERIFY(window->Serving());

    const std::string server = std::string(Loopback) + ":" + std::to_string(port);
    std::unique_ptr<TransferOnLoop> fetch = TransferOnLoop::ForReceive();
    fetch->SetRemoteName("fw.bin");
    fetch->StartTransfer(std::make_shared<FolderItem>(dir / "fetched.bin"), server, {},
                         TransferWindowState::ModeBinary);
    std::unique_ptr<TransferOnLoop> push = TransferOnLoop::ForSend();
    push->StartTransfer(std::make_shared<FolderItem>(dir / "r1-confg"), server, {}, TransferWindowState::ModeBinary);

    QTRY_COMPARE_WITH_TIMEOUT(fetch->Snapshot().stage, TransferStage::Succeeded, TransferDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(TransferStage::HasEnded(push->Snapshot().stage), TransferDeadlineMs);
    QVERIFY2(push->Snapshot().stage == TransferStage::Succeeded, push->Snapshot().errorText.c_str());
    QCOMPARE(TempDir::ReadFile(dir / "fetched.bin"), served);
    QCOMPARE(TempDir::ReadFile(dir / "served" / "r1-confg"), pushed);

    // Both shown, each with its outcome, once the window has heard of them.
    const QAbstractItemModel* table = window->Table()->model();
    const auto outcome = [table](int row) { return table->index(row, ServeView::OutcomeColumn).data().toString(); };
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 2, TransferDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(outcome(0), Succeeded, TransferDeadlineMs);
    QTRY_COMPARE_WITH_TIMEOUT(outcome(1), Succeeded, TransferDeadlineMs);

    fetch.reset();
    push.reset();
    window->StartBtn()->click();
    QVERIFY(!window->Serving());
}

QTEST_MAIN(ServeWndLoopbackTest)
#include "ServeWndLoopbackTest.moc"
