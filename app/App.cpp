/*
 * Runs the application. Main sets up the Qt application and offers the named files to the instance
 * channel, ending there when the channel reports them taken or sent. Otherwise it builds an App,
 * checks the system version, opens the files, listens for later hand-overs and runs the event
 * loop. App carries the application-level commands (About, New, Serve, Close All) and the tray
 * icon, and makes transfer windows through a replaceable maker. It counts the windows it makes, so
 * OpenDocuments can tell whether a launch produced any. A filter on every object watches window
 * closes and quits once no window is left.
 */
#include "app/App.h"

#include "app/About_Wnd.h"
#include "app/DocumentCheck.h"
#include "app/ErrorReport.h"
#include "app/HelperPortAccess.h"
#include "app/InstanceChannel.h"
#include "app/M_AppStore.h"
#include "app/OstrelApplication.h"
#include "app/TrayIcon.h"
#include "platform/ProcessSignals.h"
#include "platform/gui/ApplicationQuit.h"
#include "platform/gui/DBusNotifier.h"
#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/OptionKey.h"
#include "platform/gui/WindowList.h"
#include "platform/real/RealBackend.h"
#include "shell/FileTypes.h"
#include "shell/General_Methods.h"
#include "shell/Menu.h"
#include "shell/Menu_Enabler.h"
#include "shell/Window_Methods.h"

#include "window/Serve_Wnd.h"
#include "window/TFTP_Wnd.h"

#include <QEvent>

#include <utility>

namespace ostrel {

namespace {

constexpr const char* ApplicationName = "Ostrel";
// The desktop entry, the icon and the AppStream data go by this name.
constexpr const char* DesktopFileName = "io.github.ostrel_tftp.Ostrel";
constexpr const char* IconSvg = ":/ostrel/icons/ostrel.svg";
constexpr const char* IconPngPattern = ":/ostrel/icons/ostrel-%1.png";
// Pixel sizes of the bundled PNG icons; each is added to the icon at its own size.
constexpr int IconPngSizes[] = {32, 64, 128, 256};
// The word after which every command-line argument is taken as a file.
constexpr const char* EndOfCommandWords = "--";

// Looks the item up by name in the shared menu bar model. It gives null when there is no model or
// no such item, and SetEnabled and SetVisible then do nothing.
MenuItem* ItemNamed(const char* name)
{
    MenuBarModel* model = MenuBarModel::Instance();
    return model ? model->Item(QString::fromLatin1(name)) : nullptr;
}

void SetEnabled(const char* name, bool enabled)
{
    if (MenuItem* item = ItemNamed(name))
        item->SetEnabled(enabled);
}

void SetVisible(const char* name, bool visible)
{
    if (MenuItem* item = ItemNamed(name))
        item->SetVisible(visible);
}

}  // namespace

App::App(QObject* parent)
    : QObject(parent)
    , menu_(new Menu(this))
{
    // The App is the Menu's application target for the commands registered below, whose int
    // argument goes unused.
    menu_->SetApplicationTarget(this);
    AddMenuHandler("AppleAbout", [this](int) { return _AppleAbout_Action(); });
    AddMenuHandler("FileNew", [this](int) { return _FileNew_Action(); });
    AddMenuHandler("FileServe", [this](int) { return _FileServe_Action(); });
    AddMenuHandler("FileCloseAll", [this](int) { return _FileCloseAll_Action(); });
    // A filter installed on the application object sees events sent to every object, including
    // each window's Close, which eventFilter relies on.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

App::~App()
{
    // Clears the menu's target before the App goes, and drops the shared menu enabler that
    // Event_Open created.
    menu_->SetApplicationTarget(nullptr);
    General_Methods::gMenuEnabler.reset();
}

void App::SetTransferWindowMakerForTests(TransferWindowMaker maker)
{
    maker_ = std::move(maker);
}

App::TransferWindowMaker App::DefaultTransferWindowMaker()
{
    // The setter hands the file only to a window that really is a TFTP_Wnd, so windows made by
    // another maker are left untouched.
    return {[]() -> WindowBase* { return new TFTP_Wnd(); },
            [](WindowBase* window, const FolderItemPtr& item) {
                if (auto* transfer = qobject_cast<TFTP_Wnd*>(window))
                    transfer->SetSendFile(item);
            }};
}

// --- events ---

void App::Event_Open()
{
    M_AppStore::Init(std::string());
    const std::int32_t version = M_AppStore::MacOSVersion();
    const char* refusal = nullptr;
    // A version of zero or less means none could be read, and it gets its own message; a version
    // below FirstSupportedVersion gets the too-old message.
    if (version <= 0)
        refusal = NoVersionMessage;
    else if (version < M_AppStore::FirstSupportedVersion)
        refusal = OldSystemMessage;
    // A refusal shows its message, asks to quit with StartupExitCode and sets startupRefused_.
    // Main then runs the loop only so that quit can happen, and the menu enabler is never made.
    if (refusal) {
        startupRefused_ = true;
        General_Methods::QuickMessageDialog(tr(refusal), tr(StartupQuitCaption));
        ApplicationQuit::Request(StartupExitCode);
        return;
    }
    General_Methods::gMenuEnabler = std::make_unique<Menu_Enabler>();
}

void App::Event_Close() { }

void App::Event_OpenDocument(const FolderItemPtr& item)
{
    // OpenDocument returns an empty string both for a null item and for a file it opened, so only
    // a real refusal is told.
    if (const QString refusal = OpenDocument(item); !refusal.isEmpty())
        DocumentCheck::Tell({refusal});
}

QString App::OpenDocument(const FolderItemPtr& item)
{
    if (!item)
        return {};
    if (QString refusal = DocumentCheck::Refusal(item); !refusal.isEmpty())
        return refusal;
    // The file goes to the window only if the maker made one and has a setter. A refused file
    // makes no window at all.
    WindowBase* window = MakeTransferWindow();
    if (window && maker_.setSendFile)
        maker_.setSendFile(window, item);
    return {};
}

void App::Event_NewDocument()
{
    MakeTransferWindow();
}

void App::Event_EnableMenuItems()
{
    SetEnabled("AppleAbout", true);
    SetEnabled("FileNew", true);
    SetEnabled("FileServe", true);
    // With Option held, Close All takes Close's place in the File menu and is enabled only when
    // some window is open. Otherwise Close shows and Close All hides, with its enabled state left
    // as it was.
    if (OptionKey::IsDown()) {
        SetVisible("FileClose", false);
        SetVisible("FileCloseAll", true);
        if (WindowList::WindowCount() > 0)
            SetEnabled("FileCloseAll", true);
    } else {
        SetVisible("FileClose", true);
        SetVisible("FileCloseAll", false);
    }
    Window_Methods::EnableWindowMenu();
    UpdateTrayIcon();
}

bool App::Event_UnhandledException(const RuntimeException& error)
{
    ErrorReport::Show(ErrorReport::Compose(error));
    return true;
}

bool App::Event_HandleAppleEvent(const std::string& eventClass, const std::string& eventID)
{
    // Only the core class's reopen event is acted on. The method returns false both for the events
    // it ignores and for the reopen itself.
    if (eventClass != CoreEventClass || eventID != ReopenEventID)
        return false;
    if (WindowList::WindowCount() == 0)
        NewDocument();
    else
        BringWindowsForward();
    return false;
}

void App::BringWindowsForward()
{
    // Back-most first, so they keep their order and the front one ends up
    // in front; minimised ones come back.
    const std::vector<WindowBase*> windows = WindowList::Windows();
    // With windows A, B and C listed front to back, C is raised first and A last, so A ends in
    // front.
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if ((*window)->isMinimized())
            (*window)->showNormal();
        (*window)->BringToFront();
    }
}

// --- menu commands ---

bool App::_AppleAbout_Action()
{
    About_Wnd::ShowInstance();
    UpdateTrayIcon();
    return true;
}

bool App::_FileNew_Action()
{
    NewDocument();
    return true;
}

bool App::_FileServe_Action()
{
    // Each Serve command makes a new window with a port helper of its own.
    auto* window = new Serve_Wnd(nullptr, std::make_unique<HelperPortAccess>());
    window->BringToFront();
    UpdateTrayIcon();
    return true;
}

bool App::_FileCloseAll_Action()
{
    Window_Methods::CloseAllWindows();
    return true;
}

// --- platform requests ---

void App::NewDocument()
{
    Event_NewDocument();
}

void App::OpenDocuments(const QStringList& paths)
{
    // Comparing windowsMade_ before and after tells whether any path made a window. For two paths
    // that are both refused, the count stays the same and refusals holds two messages.
    const int before = windowsMade_;
    QStringList refusals;
    for (const QString& path : paths) {
        if (QString refusal = OpenDocument(DocumentCheck::ItemForPath(path)); !refusal.isEmpty())
            refusals << refusal;
    }
    if (refusals.isEmpty()) {
        // No path made a window, for example a launch with no files or only null items, so a
        // reopen makes one empty window when none is open.
        if (windowsMade_ == before)
            Reopen();
        return;
    }
    // One message for all the refused files, and no empty window instead of
    // them: the windows there are come forward, and a launch left without
    // any ends as closing the last window would.
    DocumentCheck::Tell(refusals);
    if (windowsMade_ == before) {
        if (WindowList::WindowCount() > 0)
            BringWindowsForward();
        else
            QuitIfNoWindowIsLeft();
    }
}

std::optional<int> App::HandOver(InstanceChannel& channel, const QStringList& documents)
{
    QStringList sendable;
    QStringList refusals;
    for (const QString& path : documents) {
        if (QString refusal = DocumentCheck::Refusal(DocumentCheck::ItemForPath(path)); !refusal.isEmpty())
            refusals << refusal;
        else
            sendable << path;
    }
    // Named files of which none can be sent: nothing to hand over or to
    // open, and no window brought forward in their place.
    if (!documents.isEmpty() && sendable.isEmpty()) {
        DocumentCheck::Tell(refusals);
        return NothingToOpenExitCode;
    }
    const InstanceChannel::HandOverResult handOver = channel.HandOver(sendable);
    // Any other result leaves this process to run as the running instance. OpenDocuments later
    // checks each path again and tells the refusals then.
    if (handOver != InstanceChannel::HandOverResult::Taken && handOver != InstanceChannel::HandOverResult::Sent)
        return std::nullopt;
    // After a hand-over this process ends with exit code 0, so its refusals are told here.
    DocumentCheck::Tell(refusals);
    return 0;
}

void App::Reopen()
{
    // Treats a reopen request exactly like the system's reopen event.
    Event_HandleAppleEvent(CoreEventClass, ReopenEventID);
}

void App::ConnectApplication(OstrelApplication& application)
{
    connect(&application, &OstrelApplication::UnhandledException, this,
            [this](const RuntimeException& error) { Event_UnhandledException(error); });
    // The system's own hand-over (macOS): as there, a folder opens nothing.
    connect(&application, &OstrelApplication::FileOpenRequested, this,
            [this](const QString& path) { Event_OpenDocument(DocumentCheck::ItemForPath(path)); });
    connect(&application, &OstrelApplication::ReopenRequested, this, &App::Reopen);
}

void App::ConnectChannel(InstanceChannel& channel)
{
    connect(&channel, &InstanceChannel::DocumentsHandedOver, this,
            [this](const QStringList& documents) { OpenDocuments(documents); });
}

void App::EnableTrayIcon()
{
    // The tray icon is made only once; later calls only update it.
    if (!tray_) {
        tray_ = std::make_unique<TrayIcon>();
        connect(tray_.get(), &TrayIcon::NewWindowRequested, this, &App::NewDocument);
        connect(tray_.get(), &TrayIcon::ServeRequested, this, [this] { _FileServe_Action(); });
        connect(tray_.get(), &TrayIcon::AboutRequested, this, &App::_AppleAbout_Action);
        // Quitting from the tray asks for exit code 0.
        connect(tray_.get(), &TrayIcon::QuitRequested, this, [] { ApplicationQuit::Request(0); });
    }
    UpdateTrayIcon();
}

void App::UpdateTrayIcon()
{
    // The tray is given the current number of windows.
    if (tray_)
        tray_->Update(WindowList::WindowCount());
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    // Looked at once the close has run its course; a quit closes every
    // window itself.
    if (event->type() == QEvent::Close && qobject_cast<WindowBase*>(watched) && !ApplicationQuit::InProgress() &&
        !QCoreApplication::closingDown())
        QMetaObject::invokeMethod(this, &App::QuitIfNoWindowIsLeft, Qt::QueuedConnection);
    // The event is never consumed; it goes on to its target.
    return QObject::eventFilter(watched, event);
}

void App::QuitIfNoWindowIsLeft()
{
    // While a window is still open, or a quit is already running, there is nothing to do.
    if (WindowList::WindowCount() > 0 || ApplicationQuit::InProgress())
        return;
    UpdateTrayIcon();
#ifndef Q_OS_MACOS
    // Outside macOS the program quits once the last window goes, unless a tray icon is shown. On
    // macOS it keeps running with no window.
    if (!tray_ || !tray_->IsShown())
        ApplicationQuit::Request();
#endif
}

WindowBase* App::MakeTransferWindow()
{
    // A maker with no make function is replaced whole by the default, its setter included.
    if (!maker_.make)
        maker_ = DefaultTransferWindowMaker();
    WindowBase* window = maker_.make ? maker_.make() : nullptr;
    if (!window)
        return nullptr;
    // Only a window actually made is counted, brought forward and reflected in the tray.
    ++windowsMade_;
    window->BringToFront();
    UpdateTrayIcon();
    return window;
}

QIcon App::ApplicationIcon()
{
    QIcon icon;
    for (int size : IconPngSizes)
        icon.addFile(QString::fromLatin1(IconPngPattern).arg(size), QSize(size, size));
    // Sharp at any size where the SVG image plug-in is installed; the PNGs
    // serve where it is not.
    icon.addFile(QString::fromLatin1(IconSvg));
    return icon;
}

// --- running Ostrel ---

int App::Main(int argc, char** argv)
{
    ProcessSignals::IgnoreFatalWriteSignals();
    RealBackend::Install();
    OstrelApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    QApplication::setApplicationVersion(QString::fromLatin1(OSTREL_VERSION));
    QApplication::setDesktopFileName(QString::fromLatin1(DesktopFileName));
    QApplication::setWindowIcon(ApplicationIcon());
    // Quitting is left to QuitIfNoWindowIsLeft, so a shown tray icon can keep the program running
    // with no window.
    QApplication::setQuitOnLastWindowClosed(false);

    // The first argument is the program itself.
    QStringList arguments = application.arguments().mid(1);
    // "ostrel -- FILE": what follows is files, even one named like a command.
    if (!arguments.isEmpty() && arguments.front() == QLatin1String(EndOfCommandWords))
        arguments.removeFirst();
    // The paths are made absolute once, before the hand-over; this process later opens the same
    // list.
    const QStringList documents = InstanceChannel::AbsolutePaths(arguments);
    InstanceChannel channel;
    // A value means this launch is done: either none of the named files could be sent, or the
    // channel reported them taken or sent.
    if (const std::optional<int> launchDone = HandOver(channel, documents))
        return *launchDone;

    FileTypes::AllFiles();
    FileTypes::TextPlain();
    App app;
    app.ConnectApplication(application);

    app.Event_Open();
    if (app.StartupRefused())
        return application.exec();  // ends at once with the exit code asked for

    // Transfer windows tell of a long transfer's end on the desktop.
    DBusNotifier notifier;
    DesktopNotifier::Install(&notifier);
    // Listening starts only after the startup check has passed, so a refused launch never takes
    // hand-overs.
    channel.Listen();
    app.ConnectChannel(channel);
    app.EnableTrayIcon();
    // The files named at launch open last, once the channel and the tray are ready; with no files,
    // OpenDocuments reopens, which makes the first window.
    app.OpenDocuments(documents);

    const int exitCode = application.exec();
    // Uninstalled before the notifier goes out of scope at the end of Main.
    DesktopNotifier::Install(nullptr);
    app.Event_Close();
    // Closed windows wait for the loop to delete them; it has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Windows still open at this point were never asked to close (the loop
    // was ended from outside); they go before the menu bar they show.
    for (WindowBase* window : WindowList::Windows())
        delete window;
    return exitCode;
}

}  // namespace ostrel
