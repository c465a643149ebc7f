// The About window: one instance for any number of About commands, listed in
// the Window menu under its title, its layout (size, tabs, the five panes and
// their texts as About_Texts gives them), the version label, File > Close,
// the Option-close that closes the other windows unless Ostrel quits, and
// keyboard and screen-reader use: names, Tab to the panes, no menu bar on
// Linux with the menu's keys still working.

#include "AppFixture.h"

#include "support/gui/AccessibleTree.h"

#include "app/About_Texts.h"
#include "app/About_Wnd.h"
#include "app/Version_Fld.h"
#include "controls/Colored_F_Editfield.h"
#include "platform/gui/OptionKey.h"
#include "shell/Menu.h"

#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <QtTest>

using namespace ostrel;
using namespace ostrel::test;

namespace {

// The text as a pane shows it: every tag rendered, none left in the text.
QString WithoutTags(QString text)
{
    // The class excludes '>', so each match ends at the first '>'. For example, "<B>Window</B>
    // menu" becomes "Window menu".
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return text.remove(tag);
}

}  // namespace

// Each test slot runs with a fresh AppFixture, made in init and destroyed in cleanup. Windows, the
// window registry and recorded exit codes therefore never carry over from one test to the next.
class AboutWndTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fixture_ = std::make_unique<AppFixture>(); }
    void cleanup() { fixture_.reset(); }

    void secondAboutCommandBringsTheSameWindowForward();
    void windowMenuListsItUnderItsTitle();
    void layoutTabsAndTexts();
    void everyControlIsNamedForScreenReaders();
    void tabReachesTheShownPane();
    void noMenuBarOnLinuxButTheMenusKeys();
    void noLinkLeadsToAPlaceholderAddress();
    void instructionsDescribeTodaysProgram();
    void versionLabelShowsTheBuildsVersion();
    void closingAndReopeningMakesAFreshWindow();
    void optionCloseClosesTheOthersUnlessQuitting();

private:
    // Opens the About window, or brings it forward, the way the menu does: by dispatching the
    // "AppleAbout" item. It then returns the one instance that About_Wnd keeps.
    About_Wnd* about()
    {
        MenuBarModel::Instance()->Dispatch("AppleAbout", 0);
        return About_Wnd::Instance();
    }

    std::unique_ptr<AppFixture> fixture_;
};

void AboutWndTest::secondAboutCommandBringsTheSameWindowForward()
{
    About_Wnd* first = about();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    // A document window opened afterwards takes the front. The second About command must then
    // return the same pointer, bring that window forward, and leave two windows rather than three.
    fixture_->app->NewDocument();
    QVERIFY(WindowList::FrontWindow() != first);

    QCOMPARE(about(), first);
    QCOMPARE(WindowList::FrontWindow(), first);
    QCOMPARE(WindowList::WindowCount(), 2);
}

void AboutWndTest::windowMenuListsItUnderItsTitle()
{
    fixture_->app->NewDocument();
    about();
    fixture_->app->NewDocument();
    MenuBarModel::Instance()->RunEnablingPass();

    QStringList captions;
    for (MenuItem* item : fixture_->app->MenuBar()->Items(fixture_->app->MenuBar()->WindowMenu()))
        captions << item->Caption();
    QCOMPARE(captions, (QStringList{"Send", "About Ostrel", "Send"}));
    QVERIFY(AppFixture::Item("FileClose")->Enabled());  // the About window enables it
}

void AboutWndTest::everyControlIsNamedForScreenReaders()
{
    // "Separator1" is passed as the one control allowed to go without a name.
    CheckEveryControlIsNamed(*about(), {QStringLiteral("Separator1")});
}

void AboutWndTest::tabReachesTheShownPane()
{
    About_Wnd* window = about();
    window->activateWindow();
    // Keyboard focus only moves inside an active window, so the window must be active before any
    // Tab press.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // From the tabs, Tab goes to the pane on show and on out of it again.
    for (const auto& [tab, pane] : {std::pair<int, QWidget*>{About_Wnd::TabAbout, window->fldAbout()},
                                    {About_Wnd::TabLegal, window->fldLegal()}}) {
        // Selecting the tab first makes its pane the shown one. Tab should reach that pane and
        // then leave it on the next press.
        window->TabPanel1()->setCurrentIndex(tab);
        window->TabPanel1()->tabBar()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(window->TabPanel1()->tabBar()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), pane);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() != pane);
    }
}

void AboutWndTest::noMenuBarOnLinuxButTheMenusKeys()
{
    QPointer<About_Wnd> window = about();
#ifndef Q_OS_MACOS
    // Off macOS the window has no menu widget of its own. The shortcut checks below show the
    // menu's keys still reach it.
    QVERIFY(!window->menuWidget());
#endif
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Ctrl+W closes the window. An empty exitCodes shows the close did not quit the application.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);  // Close Window
    QVERIFY(window->IsClosed());
    QVERIFY(fixture_->exitCodes.empty());

    // Escape puts it away too, from wherever the focus is in it.
    window = about();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->fldAbout()->setFocus();
    QTRY_VERIFY(window->fldAbout()->hasFocus());
    QTest::keyClick(window->fldAbout(), Qt::Key_Escape);
    QVERIFY(window->IsClosed());
    QVERIFY(fixture_->exitCodes.empty());

    window = about();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Ctrl+Q quits. The fixture's exit handler records code 0 instead of ending the event loop.
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);  // Quit
    QCOMPARE(fixture_->exitCodes, std::vector<int>{0});
}

void AboutWndTest::layoutTabsAndTexts()
{
    About_Wnd* window = about();
    QCOMPARE(window->windowTitle(), QStringLiteral("About Ostrel"));
    QCOMPARE(window->centralWidget()->size(), QSize(485, 400));
    // Equal minimum and maximum sizes mean the window keeps its 485 by 400 content size.
    QCOMPARE(window->minimumSize(), window->maximumSize());  // not resizable
    QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    QTabWidget* tabs = window->TabPanel1();
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    QCOMPARE(captions, (QStringList{"About", "Instructions", "Acknowledgements", "Contact", "Legal"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(window->fldAbout()->isVisible());
    QVERIFY(window->StaticText3()->isVisible());
    // Only the current tab's pane is visible. On tab 0 that is the About pane, together with the
    // version label StaticText3.
    QVERIFY(!window->InstructionFld()->isVisible());

    tabs->setCurrentIndex(About_Wnd::TabInstructions);
    QVERIFY(window->InstructionFld()->isVisible());
    QVERIFY(!window->fldAbout()->isVisible());
    QVERIFY(!window->StaticText3()->isVisible());
    QVERIFY(window->StaticText1()->isVisible());  // outside the tabs: always shown

    // Every pane is formatted from its opening on, read-only, with its text
    // (the texts live in About_Texts alone).
    const std::pair<Colored_F_Editfield*, QString> panes[] = {
        {window->InstructionFld(), About_Texts::Instructions()},
        {window->fldAbout(), About_Texts::About()},
        {window->FldAck(), About_Texts::Acknowledgements()},
        {window->ContactFld(), About_Texts::Contact()},
        {window->fldLegal(), About_Texts::Legal()},
    };
    // For each pane, the unformatted text must equal its About_Texts source exactly. The shown
    // text must equal that source with every tag removed by WithoutTags.
    for (const auto& [pane, text] : panes) {
        QVERIFY2(!text.isEmpty(), qPrintable(pane->objectName()));
        QCOMPARE(pane->GetUnformattedText(), text);
        QCOMPARE(pane->Text(), WithoutTags(text));
    }
    // The Instructions source must contain exactly eight paragraph breaks.
    QCOMPARE(window->InstructionFld()->GetUnformattedText().count(About_Texts::ParagraphBreak()), 8);
    const QString about = window->fldAbout()->Text();
    QVERIFY(about.contains(QStringLiteral("Ostrel")));
    // Exactly one blank line means the About pane shows two paragraphs.
    QCOMPARE(about.count(QStringLiteral("\n\n")), 1);
    QVERIFY(window->fldLegal()->Text().contains(QStringLiteral("MIT License")));
    QVERIFY(window->fldLegal()->Text().contains(QStringLiteral("WITHOUT WARRANTY OF ANY KIND")));
    for (Colored_F_Editfield* pane :
         {window->InstructionFld(), window->fldAbout(), window->fldLegal(), window->FldAck(), window->ContactFld()}) {
        QVERIFY(pane->isReadOnly());
        QVERIFY(!pane->Text().contains(QLatin1Char('<')));  // every tag rendered
    }
    QCOMPARE(window->StaticText1()->text(), QStringLiteral("Ostrel"));
    QCOMPARE(window->StaticText2()->text(), About_Texts::Credit());
    QCOMPARE(window->StaticText2()->text().count(QLatin1Char('\n')), 1);  // two lines
}

void AboutWndTest::noLinkLeadsToAPlaceholderAddress()
{
    // Names reserved for examples and tests (RFC 2606) lead nowhere.
    static const QRegularExpression reserved(
        QStringLiteral("(^|\\.)(example(\\.(com|net|org))?|invalid|test|localhost)$"));
    // The pattern is case-insensitive, so "href" and "HREF" both match. Group 1 captures the
    // address between the quotes.
    static const QRegularExpression link(QStringLiteral("HREF=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString texts = About_Texts::Instructions() + About_Texts::About() + About_Texts::Acknowledgements() +
        About_Texts::Contact() + About_Texts::Legal() + About_Texts::Credit();
    // The string "example." is barred anywhere in the texts, not only inside links.
    QVERIFY(!texts.contains(QStringLiteral("example."), Qt::CaseInsensitive));
    for (const QRegularExpressionMatch& match : link.globalMatch(texts)) {
        const QUrl url(match.captured(1));
        // For a mailto link, the host is taken from the path after its first '@'. For any other
        // scheme, QUrl's own host is used.
        const QString host =
            url.scheme() == QStringLiteral("mailto") ? url.path().section(QLatin1Char('@'), 1) : url.host();
        // An empty host also fails, so a link with no host part is caught as well.
        QVERIFY2(!host.isEmpty() && !reserved.match(host.toLower()).hasMatch(), qPrintable(match.captured(1)));
    }
}

void AboutWndTest::instructionsDescribeTodaysProgram()
{
    const QString instructions = About_Texts::Instructions();
    // Each phrase must appear literally, markup included. For example, "Window</B> menu" requires
    // the closing tag just before the word.
    for (const char* told : {"On server", "[2001:db8::7]:6969", "192.0.2.7:6969", "Negotiate Faster Transfer",
                             "Details...", "Run Again", "Window</B> menu"})
        QVERIFY2(instructions.contains(QLatin1String(told)), told);
    // Nothing of another desktop.
    for (const char* elsewhere : {"icon", "Mac", "Finder", "Cmd"})
        QVERIFY2(!instructions.contains(QLatin1String(elsewhere)), elsewhere);
    // Underlined text is for links alone.
    const QString texts = instructions + About_Texts::About() + About_Texts::Acknowledgements() +
        About_Texts::Contact() + About_Texts::Legal() + About_Texts::Credit();
    // The check covers all six texts joined together, in any letter case.
    QVERIFY(!texts.contains(QStringLiteral("<U>"), Qt::CaseInsensitive));
}

void AboutWndTest::versionLabelShowsTheBuildsVersion()
{
    // A Version_Fld that was never opened in a window keeps its placeholder text. Opened in the
    // About window, it shows OSTREL_VERSION instead.
    Version_Fld unopened;
    QCOMPARE(unopened.text(), QStringLiteral("Version"));

    About_Wnd* window = about();
    QCOMPARE(window->StaticText3()->text(), QStringLiteral(OSTREL_VERSION));
    QVERIFY(window->StaticText3()->text() != QStringLiteral("Version"));
}

void AboutWndTest::closingAndReopeningMakesAFreshWindow()
{
    // A QPointer lets the last line wait for the closed window to actually be deleted.
    QPointer<About_Wnd> first = about();
    first->TabPanel1()->setCurrentIndex(About_Wnd::TabLegal);
    QVERIFY(MenuBarModel::Instance()->Choose("FileClose"));
    QVERIFY(first->IsClosed());
    // Closing unregisters the window from WindowArray and clears About_Wnd's instance.
    QVERIFY(Window_Methods::WindowArray.empty());
    QVERIFY(!About_Wnd::Instance());

    About_Wnd* second = about();
    QVERIFY(second && second != first);
    // The first window was left on Legal, yet a new window must open on the About tab.
    QCOMPARE(second->TabPanel1()->currentIndex(), 0);  // opens on "About" again
    QTRY_VERIFY(first.isNull());
}

void AboutWndTest::optionCloseClosesTheOthersUnlessQuitting()
{
    fixture_->app->NewDocument();
    fixture_->app->NewDocument();
    About_Wnd* window = about();
    {
        // With Option released, an enabling pass prepares the menu items. The close is then
        // triggered with Option held.
        OptionKey::Pinned option(false);
        MenuBarModel::EnableMenuItems();
    }
    {
        OptionKey::Pinned option(true);
        // With Option held, closing About runs the Option-close from its close query. That closes
        // the two document windows as well, so none of the three remain.
        AppFixture::Item("FileClose")->Action()->trigger();
    }
    QCOMPARE(WindowList::WindowCount(), 0);

    fixture_->app->NewDocument();
    window = about();
    {
        OptionKey::Pinned option(true);
        // Called directly with appQuitting true, the query must not cancel and must not close the
        // other windows. The document window and About both stay.
        QVERIFY(!window->Event_CancelClose(true));  // quitting: no close-all of its own
    }
    QCOMPARE(WindowList::WindowCount(), 2);
}

// QTest::qExec runs every private slot in turn, calling init before and cleanup after each one.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    AboutWndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "AboutWndTest.moc"
