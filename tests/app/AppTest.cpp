// The application object: the start-up check and its exit, one transfer
// window per document handed over and none for folders, re-open, the
// application's part of menu enabling, and the error report, both called
// directly and for an exception escaping an event handler.

#include "AppFixture.h"

#include "app/ErrorReport.h"
#include "app/InstanceChannel.h"
#include "app/M_AppStore.h"
#include "app/OstrelApplication.h"
#include "app/RuntimeException.h"
#include "app/TrayIcon.h"
#include "controls/FilenameField.h"
#include "engine/TFTP_Writer.h"
#include "platform/gui/OptionKey.h"
#include "shell/General_Methods.h"
#include "window/Serve_Wnd.h"
#include "window/TFTP_Wnd.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <future>
#include <stdexcept>

using namespace ostrel;
using namespace ostrel::test;

namespace ostrel::test {

// Throws from its event handler, the way a fault in any handler would. Not
// in an anonymous namespace: the stack names only symbols it can see.
class Thrower : public QObject {
public:
    // Kind chooses what is thrown: Ostrel's RuntimeException, or a std::runtime_error that carries
    // no saved stack.
    enum class Kind { Ostrel, Foreign };
    explicit Thrower(Kind kind)
        : kind_(kind)
    {
    }
    // Only QEvent::User throws. Every other event goes to QObject::event, so the object behaves
    // normally until the posted event arrives.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (kind_ == Kind::Ostrel)
            throw RuntimeException("the transfer table is inconsistent");
        throw std::runtime_error("foreign fault");
    }

private:
    Kind kind_;
};

}  // namespace ostrel::test

namespace {

// split keeps empty parts, so "a\nb\n" gives three elements. A text whose every line ends in '\n'
// therefore yields one more element than it has lines.
QStringList Lines(const QString& text)
{
    return text.split(QLatin1Char('\n'));
}

}  // namespace

// Each slot gets a new AppFixture from init. The dialogs() accessor reads the messages the
// fixture's responder recorded, in the order they were shown.
class AppTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fixture_ = std::make_unique<AppFixture>(); }
    void cleanup() { fixture_.reset(); }

    void startupChecksTheHost_data();
    void startupChecksTheHost();
    void versionQueryRunsOnce();
    void eachDocumentGetsItsOwnWindow();
    void refusedDocumentsAreNamedWithTheReason_data();
    void refusedDocumentsAreNamedWithTheReason();
    void documentsThatAreNotRegularFilesOpenNoWindow();
    void launchWithoutDocumentsBringsTheWindowsForward();
    void documentsOpenRealTransferWindowsSetToSend();
    void reopenOpensAWindowOnlyWhenNoneIsOpen();
    void systemFileOpenAndQuitEventsReachTheApp();
    void laterLaunchesHandTheirDocumentsToTheRunningApp();
    void newAndCloseAllCommands();
    void closingTheLastWindowQuitsUnlessTheTrayIconShows_data();
    void closingTheLastWindowQuitsUnlessTheTrayIconShows();
    void optionKeySwapsCloseForCloseAll();
    void reportOfAnEmptyMessageIsTheStackAlone();
    void reportShowsFifteenLinesAndCopiesAll();
    void reportRaisedWhileAReportIsShownStacksNoDialog();
    void exceptionEscapingAHandlerIsReportedAndOstrelGoesOn();

private:
    App& app() { return *fixture_->app; }
    const std::vector<MessageDialogRequest>& dialogs() const { return fixture_->dialogs.Messages(); }

    std::unique_ptr<AppFixture> fixture_;
};

// A failed query and a zero answer both lead to the no-version refusal. The "10.4.15" row is
// refused as too old. The other two rows pass and expect no refusal text.
void AppTest::startupChecksTheHost_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("refusal");

    const QString noVersion =
        QStringLiteral("Can't get the Mac OS system version. This could indicate a serious problem, so check "
                       "your system.");
    const QString tooOld = QStringLiteral("You need at least OS X 10.5 to run this app.");
    QTest::newRow("query fails") << false << 0 << noVersion;
    QTest::newRow("query answers 0") << true << 0 << noVersion;
    QTest::newRow("10.4.15") << true << 0x104F << tooOld;
    QTest::newRow("10.5.0") << true << 0x1050 << QString();
    QTest::newRow("14.2.1") << true << 0x1421 << QString();
}

void AppTest::startupChecksTheHost()
{
    QFETCH(bool, answers);
    QFETCH(int, version);
    QFETCH(QString, refusal);
    // When answers is false, the version query returns nullopt, as a failed system query would.
    fixture_->hostVersion = answers ? std::optional<std::int32_t>(version) : std::nullopt;
    // Resetting the enabler first shows whether Event_Open creates it. It must exist after a
    // passed check and stay null after a refusal.
    General_Methods::gMenuEnabler.reset();

    app().Event_Open();

    QCOMPARE(app().StartupRefused(), !refusal.isEmpty());
    QCOMPARE(WindowList::WindowCount(), 0);  // the check opens no window
    if (refusal.isEmpty()) {
        QVERIFY(dialogs().empty());
        QVERIFY(fixture_->exitCodes.empty());
        QVERIFY(General_Methods::gMenuEnabler != nullptr);
        return;
    }
    QCOMPARE(dialogs().size(), std::size_t{1});
    const MessageDialogRequest& shown = dialogs()[0];
    QCOMPARE(shown.title, QStringLiteral("Ostrel"));
    QCOMPARE(shown.message, refusal);
    QCOMPARE(shown.actionCaption, QStringLiteral("Quit"));
    QVERIFY(shown.explanation.isEmpty());
    QVERIFY(!shown.cancelVisible && !shown.alternateVisible);
    // Pressing the refusal's Quit button records exit code 0.
    QCOMPARE(fixture_->exitCodes, std::vector<int>{0});
    QVERIFY(General_Methods::gMenuEnabler == nullptr);
    // After a refusal, MacOSVersion holds the answer that was given, or UnknownVersion when the
    // query failed.
    QCOMPARE(M_AppStore::MacOSVersion(), answers ? version : M_AppStore::UnknownVersion);
}

void AppTest::versionQueryRunsOnce()
{
    int queries = 0;
    // This query counts its calls and always fails.
    M_AppStore::SetVersionQueryForTests([&queries]() -> std::optional<std::int32_t> {
        ++queries;
        return std::nullopt;
    });
    M_AppStore::Init("io.github.ostrel_tftp.Ostrel");
    // The second Init, with an empty identifier, neither runs the query again nor replaces the
    // identifier kept from the first.
    M_AppStore::Init(std::string());
    QCOMPARE(M_AppStore::MacOSVersion(), M_AppStore::UnknownVersion);
    QCOMPARE(queries, 1);  // a failed query is not repeated
    QCOMPARE(M_AppStore::AppBundleIdentifier, std::string("io.github.ostrel_tftp.Ostrel"));
}

void AppTest::eachDocumentGetsItsOwnWindow()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath("router.bin");
    const QString second = dir.filePath("switch config.txt");
    for (const QString& path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("firmware");
    }

    // A null item opens no window and shows no dialog.
    app().Event_OpenDocument(nullptr);
    QCOMPARE(WindowList::WindowCount(), 0);

    // The second path contains a space. The windows are compared as a sorted set, because their
    // order is not under test.
    app().OpenDocuments({first, second});
    const std::vector<StandInTransferWindow*> windows = AppFixture::TransferWindows();
    QCOMPARE(windows.size(), std::size_t{2});
    QStringList sent;
    for (StandInTransferWindow* window : windows) {
        QVERIFY(window->isVisible());
        QVERIFY(window->sendFile);
        sent << QString::fromStdString(window->sendFile->Path().string());
    }
    sent.sort();
    QCOMPARE(sent, (QStringList{first, second}));
    QCOMPARE(Window_Methods::WindowArray.size(), std::size_t{2});
    QVERIFY(dialogs().empty());
}

void AppTest::refusedDocumentsAreNamedWithTheReason_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a launch's documents") << "launch";
    QTest::newRow("the system's hand-over, one at a time") << "system";
}

void AppTest::refusedDocumentsAreNamedWithTheReason()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    const QString missing = dir.filePath("fw-2.4.bin");
    const QString folder = dir.filePath("images");
    QVERIFY(QDir(dir.path()).mkdir("images"));
    // Each reason names the path between typographic double quotes, followed by the reason text.
    const QString reasons[] = {"\u201C" + missing + "\u201D does not exist.",
                               "\u201C" + folder + "\u201D is a folder: only files can be sent."};
    QStringList told;
    // A launch gathers every refusal into one dialog, with one reason per line of its explanation.
    // The system hand-over shows one dialog per document, with the reason as the message.
    if (how == "launch") {
        app().OpenDocuments({missing, folder});
        QCOMPARE(dialogs().size(), std::size_t{1});
        QCOMPARE(dialogs().back().message, QStringLiteral("These files could not be opened:"));
        told = dialogs().back().explanation.split('\n');
    } else {
        for (const QString& path : {missing, folder})
            app().Event_OpenDocument(std::make_shared<FolderItem>(path.toStdString()));
        for (const MessageDialogRequest& request : dialogs())
            told << request.message;
    }
    QCOMPARE(told, (QStringList{reasons[0], reasons[1]}));
    // No plain window stands in for them.
    QCOMPARE(WindowList::WindowCount(), 0);
}

void AppTest::documentsThatAreNotRegularFilesOpenNoWindow()
{
    // Opening a FIFO would wait for a writer: it is refused from its status
    // with the engine's message, once however many came, and no window
    // stands in for it.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    const QString otherFifo = dir.filePath("other pipe");
    const QString document = dir.filePath("fw.bin");
    for (const QString& path : {fifo, otherFifo})
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString notRegular = QString::fromLatin1(TFTP_Writer::NotRegularText);

    app().OpenDocuments({fifo});  // a launch with a FIFO alone ends, as the last window's close would
    QCOMPARE(WindowList::WindowCount(), 0);
    QCOMPARE(dialogs().size(), std::size_t{1});
    // The message is the quoted path, a colon, the engine's text and a full stop.
    QCOMPARE(dialogs().back().message, "\u201C" + fifo + "\u201D: " + notRegular + ".");
    QCOMPARE(fixture_->exitCodes, std::vector<int>{0});

    // The single-document hand-over refuses the FIFO too: one more dialog, and no window.
    app().Event_OpenDocument(std::make_shared<FolderItem>(fifo.toStdString()));
    QCOMPARE(WindowList::WindowCount(), 0);
    QCOMPARE(dialogs().size(), std::size_t{2});

    // In a mix, only the regular file gets a window. The two FIFOs share one summary dialog whose
    // explanation holds the engine's text.
    app().OpenDocuments({fifo, document, otherFifo});
    QCOMPARE(AppFixture::TransferWindows().size(), std::size_t{1});
    QCOMPARE(AppFixture::TransferWindows().front()->sendFile->Path().string(), document.toStdString());
    QCOMPARE(dialogs().size(), std::size_t{3});
    QCOMPARE(dialogs().back().message, QStringLiteral("These files could not be opened:"));
    QVERIFY(dialogs().back().explanation.contains(notRegular));

    app().OpenDocuments({fifo});  // with a window open: no plain window besides it
    QCOMPARE(WindowList::WindowCount(), 1);
    QCOMPARE(dialogs().size(), std::size_t{4});
}

void AppTest::launchWithoutDocumentsBringsTheWindowsForward()
{
    app().NewDocument();
    app().NewDocument();
    const std::vector<WindowBase*> windows = WindowList::Windows();
    // Minimizing the last window lets the test check that a launch without documents restores it.
    windows.back()->showMinimized();
    QWidget elsewhere;  // another program's window, in front of Ostrel's
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);

    // An empty document list restores every window and activates the first in the list, even
    // though another window was in front.
    app().OpenDocuments({});

    QCOMPARE(WindowList::Windows(), windows);  // in their order, none added
    QVERIFY(!windows.back()->isMinimized());
    QTRY_COMPARE(QApplication::activeWindow(), windows.front());
}

void AppTest::documentsOpenRealTransferWindowsSetToSend()
{
    QTemporaryDir dir;
    const QString document = dir.filePath("fw.bin");
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("firmware");
    file.close();
    app().SetTransferWindowMakerForTests(App::DefaultTransferWindowMaker());

    app().OpenDocuments({document});
    auto* window = dynamic_cast<TFTP_Wnd*>(WindowList::FrontWindow());
    QVERIFY(window);
    QVERIFY(window->FileFld()->GetFile());
    QCOMPARE(window->FileFld()->GetFile()->Path().string(), document.toStdString());
    QVERIFY(window->windowTitle().contains(QStringLiteral("fw.bin")));
    QCOMPARE(Window_Methods::WindowArray.size(), std::size_t{1});
}

void AppTest::reopenOpensAWindowOnlyWhenNoneIsOpen()
{
    // Only the exact lowercase pair "aevt"/"rapp" counts as a re-open, so these case variants open
    // nothing. Every call here returns false.
    QVERIFY(!app().Event_HandleAppleEvent("aevt", "rApp"));
    QVERIFY(!app().Event_HandleAppleEvent("AEVT", "rapp"));
    QCOMPARE(WindowList::WindowCount(), 0);

    QVERIFY(!app().Event_HandleAppleEvent("aevt", "rapp"));
    QCOMPARE(WindowList::WindowCount(), 1);
    // A second re-open while a window is open adds nothing.
    QVERIFY(!app().Event_HandleAppleEvent("aevt", "rapp"));
    QCOMPARE(WindowList::WindowCount(), 1);
}

void AppTest::systemFileOpenAndQuitEventsReachTheApp()
{
    // The cast succeeds only because main creates an OstrelApplication.
    auto* application = qobject_cast<OstrelApplication*>(QCoreApplication::instance());
    app().ConnectApplication(*application);
    QTemporaryDir dir;
    const QString document = dir.filePath("config.txt");
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // A folder sent as a file-open event opens no window. The regular file opens exactly one.
    QFileOpenEvent openFolder(dir.path());
    QCoreApplication::sendEvent(application, &openFolder);
    QCOMPARE(WindowList::WindowCount(), 0);
    QFileOpenEvent openFile(document);
    QCoreApplication::sendEvent(application, &openFile);
    QCOMPARE(AppFixture::TransferWindows().size(), std::size_t{1});

    // The system's quit request asks the windows, like File > Quit.
    QEvent quit(QEvent::Quit);
    // A quit event delivered to the application closes every window and records exit code 0.
    QCoreApplication::sendEvent(application, &quit);
    QCOMPARE(WindowList::WindowCount(), 0);
    QCOMPARE(fixture_->exitCodes, std::vector<int>{0});
}

void AppTest::laterLaunchesHandTheirDocumentsToTheRunningApp()
{
    QTemporaryDir dir;
    const QString document = dir.filePath("startup-config");
    QFile file(document);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The process id in the name keeps two test processes running at once from sharing a channel.
    InstanceChannel channel(QStringLiteral("ostrel-apptest-%1").arg(QCoreApplication::applicationPid()));
    QVERIFY(channel.Listen());
    app().ConnectChannel(channel);

    // A later launch, with the exit code it ends with.
    auto laterLaunch = [&channel](const QStringList& documents) {
        // HandOver runs on its own thread because the running side answers through this thread's
        // event loop. The loop below keeps processing events until the future is ready.
        std::future<std::optional<int>> done = std::async(std::launch::async, [name = channel.ServerName(), documents] {
            InstanceChannel later(name);
            return App::HandOver(later, documents);
        });
        while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done.get();
    };
    // An exit code of 0 means the later launch handed its documents over.
    const std::optional<int> handedOver = 0;
    QCOMPARE(laterLaunch({}), handedOver);  // re-open with no window: one window
    QCOMPARE(WindowList::WindowCount(), 1);
    QCOMPARE(laterLaunch({}), handedOver);  // re-open with a window: no second one
    QCOMPARE(WindowList::WindowCount(), 1);
    QCOMPARE(laterLaunch({document}), handedOver);
    // The window can open after the later launch has its answer, so the count is polled.
    QTRY_COMPARE(WindowList::WindowCount(), 2);
    QCOMPARE(AppFixture::TransferWindows().front()->sendFile->Path().string(), document.toStdString());

    // What cannot be sent is named by the launch; one that names nothing
    // else hands nothing over and fails.
    const QString missing = dir.filePath("missing.bin");
    // When one document can be sent and one is missing, the launch still succeeds. A window opens
    // for the file, and the running app names the missing one in a dialog.
    QCOMPARE(laterLaunch({document, missing}), handedOver);
    QTRY_COMPARE(WindowList::WindowCount(), 3);
    QCOMPARE(dialogs().size(), std::size_t{1});
    QCOMPARE(dialogs().back().message, "\u201C" + missing + "\u201D does not exist.");
    // With nothing sendable, the launch ends with NothingToOpenExitCode. The dialog names the
    // missing file, and even after pending events run, no window is added.
    QCOMPARE(laterLaunch({missing, dir.path()}), std::optional<int>(App::NothingToOpenExitCode));
    QCOMPARE(dialogs().size(), std::size_t{2});
    QVERIFY(dialogs().back().explanation.contains(missing));
    QCoreApplication::processEvents();
    QCOMPARE(WindowList::WindowCount(), 3);
}

void AppTest::newAndCloseAllCommands()
{
    // The Serve window's settings go to a scratch place, never the user's.
    QTemporaryDir settings;
    // Pointing user-scope INI settings at the temporary directory keeps the Serve window from
    // writing real settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    MenuBarModel* menu = MenuBarModel::Instance();
    QVERIFY(menu->Choose("FileNew"));
    QVERIFY(menu->Choose("FileNew"));
    QCOMPARE(WindowList::WindowCount(), 2);
    QCOMPARE(AppFixture::Item("FileServe")->Action()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
    QVERIFY(menu->Choose("FileServe"));
    QCOMPARE(WindowList::WindowCount(), 3);
    auto* serve = qobject_cast<Serve_Wnd*>(WindowList::FrontWindow());
    QVERIFY(serve);
    // The Serve window registered last, so it is the last entry in WindowArray.
    QCOMPARE(Window_Methods::WindowArray.back().data(), serve);

    // Close All closes all three windows. gCloseAllInProgress must be back to false once it
    // returns.
    QVERIFY(menu->Dispatch("FileCloseAll", 0));
    QCOMPARE(WindowList::WindowCount(), 0);
    QVERIFY(!Window_Methods::gCloseAllInProgress);
}

void AppTest::closingTheLastWindowQuitsUnlessTheTrayIconShows_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("quits");
    QTest::newRow("desktop without a tray") << false << true;
    QTest::newRow("tray icon shown") << true << false;
}

void AppTest::closingTheLastWindowQuitsUnlessTheTrayIconShows()
{
    QFETCH(bool, trayAvailable);
    QFETCH(bool, quits);
    TrayIcon::SetAvailableForTests(trayAvailable);
    // The scope guard restores the real tray detection even when a QCOMPARE returns early.
    const auto restore = qScopeGuard([] { TrayIcon::SetAvailableForTests(std::nullopt); });
    app().EnableTrayIcon();
    app().NewDocument();
    app().NewDocument();

    WindowList::FrontWindow()->close();
    // Posted events are flushed, so anything the close queued has run before the exit codes are
    // read.
    QCoreApplication::sendPostedEvents();
    QVERIFY(fixture_->exitCodes.empty());  // one window is still open

    WindowList::FrontWindow()->close();
    QCoreApplication::sendPostedEvents();
    // With a tray, closing the last window leaves the icon shown and records no exit. Without a
    // tray, it records exit code 0.
    QCOMPARE(app().Tray()->IsShown(), !quits);
    QCOMPARE(fixture_->exitCodes, quits ? std::vector<int>{0} : std::vector<int>{});
}

void AppTest::optionKeySwapsCloseForCloseAll()
{
    MenuBarModel* menu = MenuBarModel::Instance();
    MenuItem* close = AppFixture::Item("FileClose");
    MenuItem* closeAll = AppFixture::Item("FileCloseAll");
    {
        // Pinned(true) makes Option read as held until the end of this block.
        OptionKey::Pinned option(true);
        menu->RunEnablingPass();
        // With Option held, Close is hidden and Close All is shown. Close All stays disabled while
        // no window is open, while About and New remain enabled.
        QVERIFY(!close->Visible());
        QVERIFY(closeAll->Visible());
        QVERIFY(!closeAll->Enabled());  // nothing to close
        QVERIFY(AppFixture::Item("AppleAbout")->Enabled());
        QVERIFY(AppFixture::Item("FileNew")->Enabled());

        app().NewDocument();
        menu->RunEnablingPass();
        QVERIFY(closeAll->Enabled());
    }
    // Outside the block, Option reads as released, and the next pass restores Close.
    menu->RunEnablingPass();
    QVERIFY(close->Visible());
    QVERIFY(close->Enabled());  // by the window, not by the application
    QVERIFY(!closeAll->Visible());
}

void AppTest::reportOfAnEmptyMessageIsTheStackAlone()
{
    // With an empty message, the explanation is the stack frames alone. There is no message line
    // and no blank line before them.
    const RuntimeException error(std::string(), {"frame one", "frame two", "frame three"});
    QVERIFY(app().Event_UnhandledException(error));

    QCOMPARE(dialogs().size(), std::size_t{1});
    const MessageDialogRequest& shown = dialogs()[0];
    QCOMPARE(shown.message,
             QStringLiteral("An unkown error has occured. Please report this to the author. You should probably save "
                            "any open documents and restart Ostrel to be on the safe side."));
    QCOMPARE(shown.explanation, QStringLiteral("frame one\nframe two\nframe three"));
    QCOMPARE(shown.icon, DialogIcon::Caution);
    QCOMPARE(shown.alternateCaption, QStringLiteral("&Copy To Clipboard"));
    QVERIFY(shown.alternateVisible);
    QVERIFY(!shown.cancelVisible);
    // No title is set on this dialog.
    QVERIFY(shown.title.isEmpty());
}

void AppTest::reportShowsFifteenLinesAndCopiesAll()
{
    std::vector<std::string> stack;
    for (int frame = 1; frame <= 18; ++frame)
        stack.push_back("frame " + std::to_string(frame));
    // The full report is 20 lines: the message, one blank line and 18 frames. The dialog shows the
    // first 15 (the message, the blank line and frames 1 to 13), each ending in '\n', so split
    // yields 16 parts.
    const RuntimeException error("Index out of range", stack);  // with its blank line: 20 lines
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // Dismissed: the clipboard is left alone.
    QVERIFY(app().Event_UnhandledException(error));
    // With the responder's default answer, the copy button is not chosen and the clipboard keeps
    // "before".
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // Answering Alternate chooses "Copy To Clipboard". That copies all 20 lines, with no trailing
    // line ending.
    fixture_->dialogs.SetMessageAnswer([](const MessageDialogRequest&) { return DialogButton::Alternate; });
    QVERIFY(app().Event_UnhandledException(error));

    const QString explanation = dialogs().back().explanation;
    QVERIFY(explanation.endsWith(QStringLiteral("frame 13\n")));
    QCOMPARE(Lines(explanation).size(), 16);  // 15 lines, each with its line ending
    QCOMPARE(Lines(explanation).mid(0, 3), (QStringList{"Index out of range", "", "frame 1"}));
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(Lines(copied).size(), 20);
    QVERIFY(copied.startsWith(explanation));
    QVERIFY(copied.endsWith(QStringLiteral("frame 17\nframe 18")));
}

void AppTest::reportRaisedWhileAReportIsShownStacksNoDialog()
{
    // A fault that recurs in every event the dialog's own loop delivers
    // (a repaint, say) must not pile up dialogs.
    const RuntimeException error("again", {"frame"});
    // While its dialog is showing, the responder raises the same error again. The nested report
    // must return without recording a second dialog.
    fixture_->dialogs.SetMessageAnswer([this, &error](const MessageDialogRequest&) {
        app().Event_UnhandledException(error);
        return DialogButton::Action;
    });
    QVERIFY(app().Event_UnhandledException(error));
    QCOMPARE(dialogs().size(), std::size_t{1});
    // Once the dialog is answered, IsShowing is false again, so the next report can show.
    QVERIFY(!ErrorReport::IsShowing());

    QVERIFY(app().Event_UnhandledException(error));  // the next one is shown again
    QCOMPARE(dialogs().size(), std::size_t{2});
}

void AppTest::exceptionEscapingAHandlerIsReportedAndOstrelGoesOn()
{
    auto* application = qobject_cast<OstrelApplication*>(QCoreApplication::instance());
    QVERIFY(application);
    app().ConnectApplication(*application);
    app().NewDocument();

    Thrower ostrelFault(Thrower::Kind::Ostrel);
    Thrower foreignFault(Thrower::Kind::Foreign);
    // Both events are delivered by the event processing in QTRY_COMPARE. Each exception escapes
    // event() and must turn into one report dialog.
    QCoreApplication::postEvent(&ostrelFault, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&foreignFault, new QEvent(QEvent::User));
    QTRY_COMPARE(dialogs().size(), std::size_t{2});

    // The stack is the one where the exception was made, so it names the
    // handler that threw.
    const QString ostrelReport = dialogs()[0].explanation;
    // A report begins with the exception's message and a blank line, followed by the stack.
    QVERIFY(ostrelReport.startsWith(QStringLiteral("the transfer table is inconsistent\n\n")));
    QVERIFY2(ostrelReport.contains(QStringLiteral("Thrower::event")), qPrintable(ostrelReport));
    QVERIFY(dialogs()[1].explanation.startsWith(QStringLiteral("foreign fault\n\n")));
    QVERIFY(Lines(dialogs()[1].explanation).size() > 2);  // the stack where it was caught

    // Ostrel goes on: its window is still there and events still arrive.
    QCOMPARE(WindowList::WindowCount(), 1);
    QTimer later;
    QSignalSpy fired(&later, &QTimer::timeout);
    // A zero-delay timer that still fires shows the event loop keeps running after both faults.
    later.start(0);
    QVERIFY(fired.wait());
}

int main(int argc, char** argv)
{
    // An OstrelApplication rather than a plain QApplication is needed for the exception reporting
    // and file-open tests. Both cast the instance to this type.
    OstrelApplication application(argc, argv);
    AppTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AppTest.moc"
