#pragma once
// The application object. It checks the host at start, starts the
// menu-enabling timer, opens a transfer window for a new document (and a
// Serve window for File > Serve Folder...) and one
// for every document handed over (set to send it), opens one on re-opening
// while no window is open (and brings the open ones forward otherwise),
// carries the application-level menu commands (About, New, Close All) and
// its part of the menu enabling, and turns any exception that nothing else
// caught into an error report.
//
// Main runs Ostrel as a whole: the QApplication, the file types, the menu
// bar, one instance per user (a later launch hands its documents over and
// exits), the tray icon and the event loop.
//
// When the last window closes, Ostrel quits unless its tray icon is shown:
// without a window or an icon there would be nothing left to reach it by.
// On a Mac it stays, as applications there do.

#include "app/RuntimeException.h"
#include "platform/FolderItem.h"
#include "platform/gui/MenuCommandTarget.h"
#include "platform/gui/WindowBase.h"

#include <QIcon>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrel {

class InstanceChannel;
class Menu;
class OstrelApplication;
class TrayIcon;

class App : public QObject, public MenuCommandTarget {
    Q_OBJECT
public:
    // How App makes its transfer windows: `make` gives a new window that is
    // not shown yet; `setSendFile` hands it the document to send.
    struct TransferWindowMaker {
        std::function<WindowBase*()> make;
        std::function<void(WindowBase*, const FolderItemPtr&)> setSendFile;
    };

    // Texts, marked for translation; tr() translates them where they show.
    static constexpr const char* StartupQuitCaption = QT_TRANSLATE_NOOP("ostrel::App", "Quit");
    static constexpr const char* NoVersionMessage =
        QT_TRANSLATE_NOOP("ostrel::App",
                          "Can't get the Mac OS system version. This could indicate a serious problem, so check "
                          "your system.");
    static constexpr const char* OldSystemMessage =
        QT_TRANSLATE_NOOP("ostrel::App", "You need at least OS X 10.5 to run this app.");
    static constexpr int StartupExitCode = 0;
    // The re-open event: class "aevt", ID "rapp".
    static constexpr const char* CoreEventClass = "aevt";
    static constexpr const char* ReopenEventID = "rapp";

    // Builds the menu bar and becomes its application target.
    explicit App(QObject* parent = nullptr);
    ~App() override;

    // Runs Ostrel; returns the exit code. What main() calls.
    static int Main(int argc, char** argv);

    // A seam for tests, which make windows of their own: the real transfer
    // window by default.
    void SetTransferWindowMakerForTests(TransferWindowMaker maker);
    static TransferWindowMaker DefaultTransferWindowMaker();

    Menu* MenuBar() const { return menu_; }
    // True once the start-up check refused the host and asked to quit.
    bool StartupRefused() const { return startupRefused_; }

    // --- events raised by the platform ---
    void Event_Open();
    void Event_Close();
    void Event_OpenDocument(const FolderItemPtr& item);
    void Event_NewDocument();
    void Event_EnableMenuItems();
    bool Event_UnhandledException(const RuntimeException& error);
    bool Event_HandleAppleEvent(const std::string& eventClass, const std::string& eventID);

    // --- menu commands ---
    bool _AppleAbout_Action();
    bool _FileNew_Action();
    bool _FileServe_Action();
    bool _FileCloseAll_Action();

    // MenuCommandTarget: the application's part of the enabling pass.
    void EnableMenuItems() override { Event_EnableMenuItems(); }

    // --- what the platform asks of the application ---
    void NewDocument();
    // The documents of a launch, or handed over by a later one: one window
    // per file; without documents, a re-open. Missing files, folders and
    // files that are not regular (FIFOs, devices, sockets) are refused, all
    // in one message naming each, and no window stands in for them.
    void OpenDocuments(const QStringList& paths);
    // A new window when none is open; otherwise Ostrel's windows come to the
    // front.
    void Reopen();
    // Takes the platform's events from the QApplication: exceptions that
    // escape event handlers, files to open, re-activation. Let go of when
    // the App goes.
    void ConnectApplication(OstrelApplication& application);
    // Opens the documents that later launches hand over.
    void ConnectChannel(InstanceChannel& channel);
    // Shows the tray icon while no window is open, where the desktop has a
    // tray.
    void EnableTrayIcon();
    const TrayIcon* Tray() const { return tray_.get(); }

    // Ostrel's icon, from the compiled-in SVG and its PNG renderings.
    static QIcon ApplicationIcon();

    // Sees every window's close request, to notice the last one.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A launch's documents: those that can be sent go to a running Ostrel.
    // Gives this launch's exit code when it is done: 0 once they were handed
    // over (the others told), NothingToOpenExitCode when none of the named
    // files can be sent (told, and nothing handed over). Nothing when no
    // Ostrel runs: this launch becomes it.
    static std::optional<int> HandOver(InstanceChannel& channel, const QStringList& documents);
    static constexpr int NothingToOpenExitCode = 1;

private:
    // Opens a window to send `item`; otherwise why not, naming it (empty
    // for no item).
    QString OpenDocument(const FolderItemPtr& item);
    WindowBase* MakeTransferWindow();
    void BringWindowsForward();
    void UpdateTrayIcon();
    void QuitIfNoWindowIsLeft();

    Menu* menu_ = nullptr;
    TransferWindowMaker maker_;
    std::unique_ptr<TrayIcon> tray_;
    bool startupRefused_ = false;
    int windowsMade_ = 0;
};

}  // namespace ostrel
