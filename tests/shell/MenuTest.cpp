// The menu bar: its menus, captions and shortcuts unique, the named items
// with the platform's keys, the enabling rules with and without a window in
// front, and shortcuts that reach items only the enabling pass makes
// available; mnemonics on every menu and item, and Alt with a menu's letter
// opening it.

#include "ShellFixture.h"

#include "shell/Menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include <memory>
#include <utility>

using namespace ostrel;
using namespace ostrel::test;

class MenuTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void barHoldsTheMenusAndItemsInOrder();
    void enablingWithNoWindowOpen();
    void enablingWithAWindowInFront();
    void shortcutsReachItemsThatOnlyThePassShows();
    void menusAndItemsHaveMnemonics();

private:
    QStringList enabledItems() const;

    std::unique_ptr<Menu> menu_;
    std::unique_ptr<AppStandIn> app_;
    QStringList journal_;
};

void MenuTest::init()
{
    menu_ = std::make_unique<Menu>();
    app_ = std::make_unique<AppStandIn>();
    menu_->SetApplicationTarget(app_.get());
}

void MenuTest::cleanup()
{
    for (WindowBase* window : WindowList::Windows())
        delete window;
    Window_Methods::WindowArray.clear();
    menu_.reset();
    app_.reset();
}

namespace {

// A caption as shown: without the mnemonic's marker.
QString Words(const QString& caption)
{
    return QString(caption).remove(QLatin1Char('&'));
}

}  // namespace

QStringList MenuTest::enabledItems() const
{
    QStringList names;
    for (QMenu* menu : menu_->Menus()) {
        for (MenuItem* item : menu_->Items(menu)) {
            if (item->Enabled() && item->Visible() && !item->IsSeparator())
                names << item->Name() + (item->Index() ? QString::number(item->Index()) : "");
        }
    }
    return names;
}

void MenuTest::barHoldsTheMenusAndItemsInOrder()
{
    const std::vector<QMenu*> menus = menu_->Menus();
    QStringList titles;
    for (QMenu* menu : menus)
        titles << Words(menu->title());
    QCOMPARE(titles, (QStringList{"File", "Edit", "Options", "Window", "Help"}));

    // Within a menu no two captions are alike, nor two shortcuts on the bar;
    // only Quit and About are enabled without a handler's say.
    QStringList shortcuts;
    QStringList autoEnabled;
    for (QMenu* menu : menus) {
        QStringList captions;
        for (MenuItem* item : menu_->Items(menu)) {
            QCOMPARE(item->Action()->isSeparator(), item->IsSeparator());
            if (item->IsSeparator())
                continue;
            QVERIFY2(!item->Caption().isEmpty(), qPrintable(item->Name()));
            captions << Words(item->Caption());
            if (!item->Shortcut().isEmpty())
                shortcuts << item->Shortcut();
            if (item->AutoEnable())
                autoEnabled << item->Name();
        }
        QCOMPARE(captions.removeDuplicates(), qsizetype(0));
    }
    QCOMPARE(shortcuts.removeDuplicates(), qsizetype(0));
    QCOMPARE(autoEnabled, (QStringList{"FileQuit", "AppleAbout"}));

    // The items that handlers and enabling code look up by name; the common
    // commands carry the platform's keys for them.
    const std::pair<const char*, QKeySequence::StandardKey> standard[] = {
        {"FileNew", QKeySequence::New},
        {"FileClose", QKeySequence::Close},
        {"EditUndo", QKeySequence::Undo},
        {"EditCut", QKeySequence::Cut},
        {"EditCopy", QKeySequence::Copy},
        {"EditPaste", QKeySequence::Paste},
        {"EditSelectAll", QKeySequence::SelectAll},
    };
    for (const auto& [name, key] : standard) {
        MenuItem* item = menu_->Item(name);
        QVERIFY2(item, name);
        QVERIFY2(QKeySequence::keyBindings(key).contains(item->Action()->shortcut()), name);
    }
    for (const auto& [name, index] : {std::pair<const char*, int>{"FileCloseAll", 0},
                                      {"FileQuit", 0},
                                      {"EditClear", 0},
                                      {"OptionsTransferType", 0},
                                      {"OptionsTransferType", 1},
                                      {"WindowPlaceHolder", 0},
                                      {"AppleAbout", 0}}) {
        QVERIFY2(menu_->Item(name, index), name);
    }
    QCOMPARE(menu_->Item("FileQuit")->Action()->menuRole(), QAction::QuitRole);
    QCOMPARE(menu_->Item("AppleAbout")->Action()->menuRole(), QAction::AboutRole);

    // Each window shows a bar over the same menus.
    ShellWindow window("W", &journal_);
    QVERIFY(window.menuBar());
    QCOMPARE(window.menuBar()->actions().size(), qsizetype(menus.size()));
    QCOMPARE(window.menuBar()->actions().first(), menus.front()->menuAction());
}

void MenuTest::enablingWithNoWindowOpen()
{
    MenuBarModel::EnableMenuItems();
    QCOMPARE(enabledItems(), QStringList({"FileNew", "FileQuit", "AppleAbout"}));
    QVERIFY(menu_->Item("FileClose")->Visible());
    QVERIFY(!menu_->Item("FileCloseAll")->Visible());
    const std::vector<MenuItem*> entries = menu_->Items(menu_->WindowMenu());
    QCOMPARE(entries.size(), std::size_t(1));
    QCOMPARE(entries[0]->Caption(), QString("No windows"));
    QVERIFY(!entries[0]->Enabled());

    // Option held, still no window: Close All takes Close's place, disabled.
    OptionKey::Pinned option(true);
    MenuBarModel::EnableMenuItems();
    QVERIFY(!menu_->Item("FileClose")->Visible());
    QVERIFY(menu_->Item("FileCloseAll")->Visible());
    QVERIFY(!menu_->Item("FileCloseAll")->Enabled());
}

void MenuTest::enablingWithAWindowInFront()
{
    auto* window = new ShellWindow("Front", &journal_);
    window->show();
    MenuBarModel::EnableMenuItems();
    QCOMPARE(enabledItems(), QStringList({"FileNew", "FileClose", "FileQuit", "WindowWindowSelection", "AppleAbout"}));

    OptionKey::Pinned option(true);
    MenuBarModel::EnableMenuItems();
    QVERIFY(!menu_->Item("FileClose")->Visible());
    QVERIFY(menu_->Item("FileCloseAll")->Visible());
    QVERIFY(menu_->Item("FileCloseAll")->Enabled());
}

void MenuTest::shortcutsReachItemsThatOnlyThePassShows()
{
    auto* back = new ShellWindow("Back", &journal_);
    auto* front = new ShellWindow("Front", &journal_);
    back->show();
    front->show();
    MenuBarModel::EnableMenuItems();
    QVERIFY(!menu_->Item("FileCloseAll")->Visible());

    // The Option state comes from the key event itself.
    QTest::keyClick(front, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(journal_, QStringList({"Back:query", "Back:close", "Front:query", "Front:close"}));
    QCOMPARE(WindowList::WindowCount(), 0);

    journal_.clear();
    auto* only = new ShellWindow("Only", &journal_);
    only->show();
    MenuBarModel::EnableMenuItems();
    menu_->Item("FileClose")->SetEnabled(false);  // only the pass enables it
    QTest::keyClick(only, Qt::Key_W, Qt::ControlModifier);
    QCOMPARE(journal_, QStringList({"Only:query", "Only:close"}));
}

void MenuTest::menusAndItemsHaveMnemonics()
{
    // Each menu and item has its own letter within its menu (or the bar);
    // the captions' words stay as they were.
    QStringList barLetters;
    for (QMenu* menu : menu_->Menus()) {
        const QKeySequence letter = QKeySequence::mnemonic(menu->title());
        QVERIFY2(!letter.isEmpty(), qPrintable(menu->title()));
        barLetters << letter.toString();
        QStringList itemLetters;
        for (MenuItem* item : menu_->Items(menu)) {
            if (item->IsSeparator() || item->Name() == QStringLiteral("WindowPlaceHolder"))
                continue;
            const QKeySequence itemLetter = QKeySequence::mnemonic(item->Caption());
            QVERIFY2(!itemLetter.isEmpty(), qPrintable(item->Caption()));
            itemLetters << itemLetter.toString();
        }
        QCOMPARE(itemLetters.removeDuplicates(), qsizetype(0));
    }
    QCOMPARE(barLetters.removeDuplicates(), qsizetype(0));

    // Alt+F opens File on a window's bar.
    auto* window = new ShellWindow("W", &journal_);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QMenu* file = menu_->Menus().front();
    QVERIFY(!file->isVisible());
    QTest::keyClick(window, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(file->isVisible());
    file->close();
}

QTEST_MAIN(MenuTest)
#include "MenuTest.moc"
