// The window base and the window list: each window event raised once and in
// its place, re-entrant close requests, controls by name, the front-to-back
// order, quitting, and the dialog seam.

#include "platform/gui/WindowBase.h"
#include "platform/gui/ApplicationQuit.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/WindowList.h"
#include "support/gui/DialogResponder.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace ostrel;

namespace {

// Counts each window event and, when given a journal, records it as title:event. What a close
// query answers, and what it does meanwhile, is set per test.
class EventWindow : public WindowBase {
public:
    explicit EventWindow(QString name, QStringList* journal = nullptr)
        : journal_(journal)
    {
        setWindowTitle(name);
        // Owned by the fixture's windows_, so closing must not delete it.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    void Event_Open() override
    {
        ++opens;
        Note("open");
    }
    void Event_Close() override
    {
        ++closes;
        Note("close");
    }
    // Returning true cancels the close. duringQuery lets a test act in the middle of the query, as
    // the re-entrant close test does.
    bool Event_CancelClose(bool appQuitting) override
    {
        ++queries;
        // One entry per query, in order, telling whether that query came from quitting.
        quitting.push_back(appQuitting);
        Note("query");
        if (duringQuery)
            duringQuery();
        return refuse;
    }
    void Event_Deactivate() override
    {
        ++deactivations;
        Note("deactivate");
    }

    int opens = 0, closes = 0, queries = 0, deactivations = 0;
    bool refuse = false;
    std::vector<bool> quitting;
    std::function<void()> duringQuery;

private:
    void Note(const char* what)
    {
        if (journal_)
            journal_->append(windowTitle() + ":" + what);
    }
    QStringList* journal_;
};

// Lets QCOMPARE match WindowList::Windows() against a braced list of windows, front first.
std::vector<WindowBase*> Order(std::initializer_list<WindowBase*> windows)
{
    return windows;
}

}  // namespace

class WindowBaseTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void eventsAreRaisedOnceEach();
    void closeRequestDuringItsOwnQueryIsRefused();
    void controlsAreKeptByNameInCreationOrder();
    void listKeepsFrontToBackOrder();
    void formerFrontWindowIsDeactivatedOnce();
    void windowIsDeletedOnCloseByDefault();
    void quitClosesEveryWindowUnlessOneRefuses();
    void responderRecordsAndAnswersDialogs();

private:
    std::vector<std::unique_ptr<EventWindow>> windows_;
    EventWindow* make(const QString& name, QStringList* journal = nullptr)
    {
        windows_.push_back(std::make_unique<EventWindow>(name, journal));
        return windows_.back().get();
    }
};

// Destroying every window, closed or not, must leave the list empty; otherwise the next test would
// start with leftover windows.
void WindowBaseTest::cleanup()
{
    windows_.clear();
    QCOMPARE(WindowList::WindowCount(), 0);
}

void WindowBaseTest::eventsAreRaisedOnceEach()
{
    EventWindow* w = make("W");
    QCOMPARE(w->opens, 0);  // not before it is shown
    w->show();
    // Hiding the window and showing it again must not raise a second open.
    w->hide();
    w->show();
    QCOMPARE(w->opens, 1);
    QVERIFY(w->IsOpen());

    w->refuse = true;
    // A refused close returns false, raises no close event and leaves the window listed.
    QVERIFY(!w->close());
    QCOMPARE(w->queries, 1);
    QCOMPARE(w->closes, 0);
    QVERIFY(w->IsOpen());
    QVERIFY(WindowList::Contains(w));

    w->refuse = false;
    QVERIFY(w->close());
    QCOMPARE(w->closes, 1);
    QVERIFY(w->IsClosed());
    QVERIFY(!WindowList::Contains(w));
    // Both queries came from plain close requests, not from quitting.
    QCOMPARE(w->quitting, std::vector<bool>({false, false}));

    // A close or show after the window has closed raises nothing more and does not put it back on
    // the list.
    w->close();
    w->show();
    QCOMPARE(w->queries, 2);
    QCOMPARE(w->closes, 1);
    QCOMPARE(w->opens, 1);
    QVERIFY(!WindowList::Contains(w));
}

void WindowBaseTest::closeRequestDuringItsOwnQueryIsRefused()
{
    EventWindow* w = make("W");
    w->show();
    // The close requested inside the query is refused without a second query, and the outer close
    // still goes through.
    w->duringQuery = [&] { w->close(); };
    QVERIFY(w->close());
    QCOMPARE(w->queries, 1);
    QCOMPARE(w->closes, 1);
}

void WindowBaseTest::controlsAreKeptByNameInCreationOrder()
{
    EventWindow* w = make("W");
    auto* label = new QLabel;
    auto* send = new QPushButton(w);
    auto* receive = new QPushButton;
    // AddControl hands back the control it was given.
    QCOMPARE(w->AddControl("Label", label), label);
    // send already has the window as its parent; label and receive have none.
    w->AddControl("TypeBBtn", send, 0);
    w->AddControl("TypeBBtn", receive, 1);

    QStringList order;
    for (const WindowBase::ControlEntry& entry : w->Controls())
        order << entry.name + QString::number(entry.index);
    // A control added without an index is listed with -1, so "Label" shows as "Label-1".
    QCOMPARE(order, QStringList({"Label-1", "TypeBBtn0", "TypeBBtn1"}));
    QCOMPARE(w->Control("TypeBBtn", 1), receive);
    QCOMPARE(w->Control("Label"), label);
    // Asking without an index looks for index -1, which neither button has.
    QCOMPARE(w->Control("TypeBBtn"), nullptr);
    QCOMPARE(w->Control("Missing"), nullptr);
    // Controls without a parent land on the window.
    QCOMPARE(label->window(), w);
    QCOMPARE(receive->window(), w);

    delete receive;
    // Deleting a control takes it out of lookup.
    QCOMPARE(w->Control("TypeBBtn", 1), nullptr);
}

void WindowBaseTest::listKeepsFrontToBackOrder()
{
    EventWindow* a = make("A");
    EventWindow* b = make("B");
    EventWindow* c = make("C");
    a->show();
    b->show();
    c->show();
    QCoreApplication::processEvents();
    // Each newly shown window goes to the front, so once events are processed C leads.
    QCOMPARE(WindowList::Windows(), Order({c, b, a}));

    WindowList::BringToFront(a);
    QCOMPARE(WindowList::Windows(), Order({a, c, b}));
    QCOMPARE(WindowList::FrontWindow(), a);

    a->hide();  // a hidden window goes behind every visible one
    QCOMPARE(WindowList::Windows(), Order({c, b, a}));
    // Window counts from the front, and one past the last gives nullptr.
    QCOMPARE(WindowList::Window(2), a);
    QCOMPARE(WindowList::Window(3), nullptr);

    c->hide();
    b->hide();
    QCOMPARE(WindowList::WindowCount(), 3);  // hidden windows stay open
    // With no visible window there is no front window, though all three stay listed.
    QCOMPARE(WindowList::FrontWindow(), nullptr);

    b->show();
    QVERIFY(b->close());
    QCOMPARE(WindowList::Windows(), Order({a, c}));
    // windows_ holds A first, since A was made first.
    windows_.erase(windows_.begin());  // destroying an open window takes it out too
    QCOMPARE(WindowList::Windows(), Order({c}));
}

void WindowBaseTest::formerFrontWindowIsDeactivatedOnce()
{
    EventWindow* a = make("A");
    EventWindow* b = make("B");
    a->show();
    b->show();
    // Showing B put it in front of A, which was deactivated once; B was never behind another
    // window.
    QCOMPARE(a->deactivations, 1);
    QCOMPARE(b->deactivations, 0);
    WindowList::BringToFront(b);
    // Bringing the window that is already in front does not deactivate anyone.
    QCOMPARE(a->deactivations, 1);
    WindowList::BringToFront(a);
    QCOMPARE(b->deactivations, 1);
    // A window that closes is not told it was deactivated.
    QVERIFY(a->close());
    QCOMPARE(a->deactivations, 1);
    QCOMPARE(WindowList::FrontWindow(), b);
}

void WindowBaseTest::windowIsDeletedOnCloseByDefault()
{
    // WA_DeleteOnClose is left as it is here, so the window deletes itself after closing, and the
    // QPointer clears when it does.
    QPointer<WindowBase> w = new WindowBase;
    w->show();
    QCOMPARE(WindowList::WindowCount(), 1);
    w->close();
    QCOMPARE(WindowList::WindowCount(), 0);
    // Deletion may come after close returns, so the check waits while events are processed.
    QTRY_VERIFY(w.isNull());
}

void WindowBaseTest::quitClosesEveryWindowUnlessOneRefuses()
{
    QStringList journal;
    EventWindow* a = make("A", &journal);
    EventWindow* b = make("B", &journal);
    EventWindow* hidden = make("H", &journal);
    // Shown and then hidden, so it is open but not visible.
    hidden->show();
    hidden->hide();
    a->show();
    b->show();
    std::vector<int> exits;
    // Replaces the real exit, so a successful quit records its code instead of ending the test
    // process.
    ApplicationQuit::SetExitHandlerForTests([&](int code) { exits.push_back(code); });

    a->refuse = true;
    journal.clear();
    QVERIFY(!ApplicationQuit::Request(0));
    // Windows are asked front to back: B agrees and closes, then A refuses, and the quit stops
    // before the hidden window is asked.
    QCOMPARE(journal, QStringList({"B:query", "B:close", "A:query"}));
    QVERIFY(exits.empty());
    QVERIFY(!ApplicationQuit::InProgress());

    a->refuse = false;
    QVERIFY(ApplicationQuit::Request(0));
    QVERIFY(a->IsClosed());
    QVERIFY(hidden->IsClosed());
    // A was asked in both quit requests, each time with appQuitting true.
    QCOMPARE(a->quitting, std::vector<bool>({true, true}));
    QCOMPARE(exits, std::vector<int>({0}));
    // Restores the default exit handler for later tests.
    ApplicationQuit::SetExitHandlerForTests(nullptr);
}

void WindowBaseTest::responderRecordsAndAnswersDialogs()
{
    // The newest living responder answers dialogs and records them.
    DialogResponder outer;
    {
        DialogResponder inner;
        inner.SetMessageAnswer([](const MessageDialogRequest& r) {
            // "first" gets Cancel and "second" gets Alternate.
            return r.message == "second" ? DialogButton::Alternate : DialogButton::Cancel;
        });
        MessageDialogRequest request;
        request.title = "T";
        request.message = "first";
        request.cancelVisible = true;
        QCOMPARE(Dialogs::ShowMessage(request), DialogButton::Cancel);
        request.message = "second";
        QCOMPARE(Dialogs::ShowMessage(request), DialogButton::Alternate);
        QCOMPARE(inner.Messages().size(), std::size_t(2));
        QCOMPARE(inner.Messages()[0].title, QString("T"));
        QVERIFY(inner.Messages()[0].cancelVisible);

        auto chosen = std::make_shared<FolderItem>("/tmp/chosen.bin");
        inner.SetFileAnswer([&](const FileDialogRequest&) { return chosen; });
        QCOMPARE(Dialogs::GetSaveFolderItem("Text Files (*.txt)", "name"), chosen);
        QCOMPARE(inner.FileRequests().at(0).kind, FileDialogKind::Save);
        QCOMPARE(inner.FileRequests().at(0).defaultName, QString("name"));
    }
    // The outer responder answers again, with its defaults.
    QCOMPARE(Dialogs::ShowMessage(MessageDialogRequest{}), DialogButton::Action);
    QCOMPARE(Dialogs::GetOpenFolderItem("All Files (*)"), nullptr);
    // Only the request made after inner ended reached outer.
    QCOMPARE(outer.Messages().size(), std::size_t(1));
    QCOMPARE(outer.FileRequests().at(0).filter, QString("All Files (*)"));
}

QTEST_MAIN(WindowBaseTest)
#include "WindowBaseTest.moc"
