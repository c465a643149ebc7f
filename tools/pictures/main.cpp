// Renders the transfer window off screen in four states, new, running,
// finished and failed, as new.png, running.png, finished.png and failed.png,
// and the About window on its "About" tab as about.png, in the folder given
// as the only argument, at the scale Qt is given (QT_SCALE_FACTOR=2 for 2x).
// The transfers run in the simulated network against the scripted server, on
// the virtual clock, so every picture comes out the same. Each picture gets a
// plain title bar drawn above the window, since an off-screen window has no
// frame of its own.

#include "app/About_Wnd.h"
#include "controls/IP_Field.h"
#include "controls/PushButton_Glue.h"
#include "controls/TFTP_BBtn.h"
#include "controls/TFTP_Button.h"
#include "platform/real/RealBackend.h"
#include "shell/Menu.h"
#include "support/ScriptedTftpServer.h"
#include "support/gui/DialogResponder.h"
#include "support/sim/SimWorld.h"
#include "window/TFTP_Wnd.h"
#include "window/TransferWindowState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

using namespace ostrel;

namespace {

constexpr const char* ServerName = "router.lan";
constexpr const char* ServerAddress = "10.0.0.2";
// A lock-step transfer with a millisecond each way moves 500 blocks a second.
constexpr std::int64_t LinkLatencyMs = 1;
constexpr std::size_t SentFileBytes = 4096 * 512;
constexpr std::size_t ReceivedFileBytes = 3 * 1024 * 1024 + 123;
constexpr int RunningForPolls = 3;
constexpr int PollMs = 1000;
// Long enough for the received file and the final wait.
constexpr int FinishedAfterPolls = 20;

constexpr int TitleBarHeight = 26;
constexpr int FrameWidth = 1;

TFTP_Wnd* NewWindow()
{
    auto* window = new TFTP_Wnd;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

void TypeAddress(TFTP_Wnd& window, const QString& address)
{
    window.AddressFld()->setText(address);
}

QImage Framed(QWidget& window)
{
    // Drawn in the window's own units, so that a picture at 2x scale is
    // sharp throughout, the title bar too.
    const QPixmap content = window.grab();
    const qreal ratio = content.devicePixelRatio();
    const QSize size = content.deviceIndependentSize().toSize();
    QImage picture(QSize(size.width() + 2 * FrameWidth, size.height() + TitleBarHeight + FrameWidth) * ratio,
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(0x8a, 0x8a, 0x8a));
    QPainter painter(&picture);
    const QRect bar(FrameWidth, FrameWidth, size.width(), TitleBarHeight - FrameWidth);
    QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
    shade.setColorAt(0, QColor(0xf0, 0xf0, 0xf0));
    shade.setColorAt(1, QColor(0xd6, 0xd6, 0xd6));
    painter.fillRect(bar, shade);
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.drawText(bar, Qt::AlignCenter, window.windowTitle());
    painter.drawText(bar.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("\u00D7"));
    painter.drawPixmap(FrameWidth, TitleBarHeight, content);
    return picture;
}

bool Save(QWidget& window, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (!Framed(window).save(path, "PNG")) {
        std::fprintf(stderr, "ostrel_pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    RealBackend::Install();  // the menus' timers; the transfers run in the simulation
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "ostrel_pictures: cannot make %s\n", argv[1]);
        return 1;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    sim::SimWorld world;
    world.AddName(ServerName, ServerAddress);
    world.SetLatency(LinkLatencyMs);
    testsupport::ScriptedTftpServer server(world, ServerAddress);
    server.SetFile("running-config.txt", std::string(ReceivedFileBytes, 'c'));
    Menu menuBar;
    DialogResponder dialogs;
    QTemporaryDir files;
    const auto localFile = [&files](const char* name) {
        return std::make_shared<FolderItem>(QFile::encodeName(files.filePath(QString::fromLatin1(name))).toStdString());
    };

    bool saved = true;

    TFTP_Wnd* fresh = NewWindow();
    saved &= Save(*fresh, folder, QStringLiteral("new.png"));

    // Sending firmware, a few seconds in.
    const QString firmware = files.filePath(QStringLiteral("router-firmware.bin"));
    QFile out(firmware);
    saved &= out.open(QIODevice::WriteOnly) && out.write(QByteArray(SentFileBytes, '\x5a')) > 0;
    out.close();
    TFTP_Wnd* running = NewWindow();
    running->SetSendFile(std::make_shared<FolderItem>(QFile::encodeName(firmware).toStdString()));
    TypeAddress(*running, QString::fromLatin1(ServerName));
    running->StartBtn()->click();
    world.Advance(static_cast<std::int64_t>(RunningForPolls) * PollMs);
    saved &= Save(*running, folder, QStringLiteral("running.png"));

    // Receiving a configuration that the server has, to its end.
    TFTP_Wnd* finished = NewWindow();
    finished->TypeBBtn(TransferWindowState::DirectionReceive)->click();
    dialogs.SetFileAnswer([&](const FileDialogRequest&) { return localFile("running-config.txt"); });
    finished->FileBtn()->click();
    TypeAddress(*finished, QString::fromLatin1(ServerName));
    finished->StartBtn()->click();
    world.Advance(static_cast<std::int64_t>(FinishedAfterPolls) * PollMs);
    saved &= Save(*finished, folder, QStringLiteral("finished.png"));

    // Asking for one it has not.
    TFTP_Wnd* failed = NewWindow();
    failed->TypeBBtn(TransferWindowState::DirectionReceive)->click();
    dialogs.SetFileAnswer([&](const FileDialogRequest&) { return localFile("startup-config.txt"); });
    failed->FileBtn()->click();
    TypeAddress(*failed, QString::fromLatin1(ServerName));
    failed->StartBtn()->click();
    world.Advance(PollMs);
    saved &= Save(*failed, folder, QStringLiteral("failed.png"));

    About_Wnd* about = About_Wnd::ShowInstance();
    about->TabPanel1()->setCurrentIndex(About_Wnd::TabAbout);
    saved &= Save(*about, folder, QStringLiteral("about.png"));

    for (TFTP_Wnd* window : {fresh, running, finished, failed})
        delete window;
    delete about;
    return saved ? 0 : 1;
}
