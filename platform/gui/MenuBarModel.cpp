/*
 * One model holds the menus and items shared by every window's menu bar. On macOS a single
 * parentless bar holds the menus; elsewhere MakeMenuBar gives each window its own bar over the
 * same QMenu objects, and AddMenu adds to every live bar. Before a menu shows, RunEnablingPass
 * resets each item and lets editing, the application target, the front window and the focused
 * control adjust it. Choosing an item goes through Trigger, which gives the item's own handler
 * first refusal and then dispatches to the focused control, the front window, the application
 * target and default handling, in that order.
 */
#include "platform/gui/MenuBarModel.h"

#include "platform/gui/ApplicationQuit.h"
#include "platform/gui/MenuCommandTarget.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/MenuShortcuts.h"
#include "platform/gui/OptionKey.h"
#include "platform/gui/StandardEditing.h"
#include "platform/gui/WindowBase.h"
#include "platform/gui/WindowList.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopedValueRollback>

#include <algorithm>

namespace ostrel {

MenuBarModel* MenuBarModel::instance_ = nullptr;

MenuBarModel* MenuBarModel::Instance()
{
    return instance_;
}

MenuBarModel::MenuBarModel(QObject* parent)
    : QObject(parent)
{
    // The model built last becomes Instance(); the destructor clears it only while it still points
    // here.
    instance_ = this;
#ifdef Q_OS_MACOS
    sharedBar_ = new QMenuBar(nullptr);
#endif
    // Without an application object there is nothing to filter, so shortcuts_ stays null.
    if (QCoreApplication::instance()) {
        shortcuts_ = new MenuShortcuts(this);
        QCoreApplication::instance()->installEventFilter(shortcuts_);
    }
}

MenuBarModel::~MenuBarModel()
{
    if (instance_ == this)
        instance_ = nullptr;
    // Menus have no parent, so the model deletes them; their actions, parented to them by Adopt,
    // go with them.
    for (const NamedMenu& named : menus_)
        delete named.menu;
    menus_.clear();
    items_.clear();
    delete sharedBar_;
}

QMenu* MenuBarModel::AddMenu(const QString& name, const QString& caption)
{
    // The menu is left parentless so that the same menu can sit in several menu bars.
    auto* menu = new QMenu(caption);
    menu->setObjectName(name);
    menus_.push_back({name, menu});
    // Every opening of a menu runs a full pass, so its items reflect the current focus and
    // windows.
    connect(menu, &QMenu::aboutToShow, this, &MenuBarModel::RunEnablingPass);
    if (sharedBar_)
        sharedBar_->addMenu(menu);
    for (const QPointer<QMenuBar>& bar : bars_) {
        if (bar)
            bar->addMenu(menu);
    }
    return menu;
}

MenuItem* MenuBarModel::AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                                bool autoEnable, int index)
{
    auto* action = new QAction(caption, nullptr);
    auto* item = new MenuItem(name, index, action, autoEnable, nullptr);
    item->SetShortcut(shortcut);
    return Adopt(menu, item);
}

MenuItem* MenuBarModel::AddSeparator(QMenu* menu, const QString& name)
{
    auto* action = new QAction(nullptr);
    action->setSeparator(true);
    return Adopt(menu, new MenuItem(name, 0, action, false, nullptr));
}

MenuItem* MenuBarModel::Adopt(QMenu* menu, MenuItem* item)
{
    item->setParent(this);
    // The item is owned by the model and its action by its menu.
    item->Action()->setParent(menu);
    menu->addAction(item->Action());
    return Register(menu, item);
}

MenuItem* MenuBarModel::Register(QMenu* menu, MenuItem* item)
{
    Q_UNUSED(menu);
    items_.push_back(item);
    // The guard lets a trigger that arrives after the item was deleted do nothing.
    QPointer<MenuItem> guard(item);
    connect(item->Action(), &QAction::triggered, this, [this, guard](bool checked) {
        if (!guard)
            return;
        // A check mark changes only through code, never by being chosen.
        if (guard->Action()->isCheckable())
            guard->Action()->setChecked(!checked);
        Trigger(guard);
    });
    return item;
}

void MenuBarModel::RemoveItem(MenuItem* item)
{
    auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end())
        return;
    items_.erase(found);
    QAction* action = item->Action();
    // Disconnecting first means the action, while awaiting deletion, can no longer reach Trigger.
    action->disconnect(this);
    for (const NamedMenu& named : menus_)
        named.menu->removeAction(action);
    // Deletion is deferred because the removal may come from the item's own command, which is
    // still running.
    action->deleteLater();
    item->deleteLater();
}

QMenu* MenuBarModel::Menu(const QString& name) const
{
    for (const NamedMenu& named : menus_) {
        if (named.name == name)
            return named.menu;
    }
    return nullptr;
}

std::vector<QMenu*> MenuBarModel::Menus() const
{
    std::vector<QMenu*> menus;
    for (const NamedMenu& named : menus_)
        menus.push_back(named.menu);
    return menus;
}

std::vector<MenuItem*> MenuBarModel::Items(QMenu* menu) const
{
    std::vector<MenuItem*> inMenu;
    if (!menu)
        return inMenu;
    // The result follows the menu's own action order, and actions that were never registered are
    // skipped.
    for (QAction* action : menu->actions()) {
        for (MenuItem* item : items_) {
            if (item->Action() == action) {
                inMenu.push_back(item);
                break;
            }
        }
    }
    return inMenu;
}

QMenuBar* MenuBarModel::MakeMenuBar(QWidget* window)
{
    // The shared bar serves all windows, so no per-window bar is made and null is returned.
    if (sharedBar_)
        return nullptr;
    auto* bar = new QMenuBar(window);
    for (const NamedMenu& named : menus_)
        bar->addMenu(named.menu);
    // Bars already deleted along with their windows are pruned before the new bar is added.
    bars_.erase(
        std::remove_if(bars_.begin(), bars_.end(), [](const QPointer<QMenuBar>& known) { return known.isNull(); }),
        bars_.end());
    bars_.emplace_back(bar);
    return bar;
}

MenuItem* MenuBarModel::Item(const QString& name, int index) const
{
    for (MenuItem* item : items_) {
        // The name together with the index identifies an item; separators all have index 0.
        if (item->Name() == name && item->Index() == index)
            return item;
    }
    return nullptr;
}

MenuItem* MenuBarModel::ItemWithShortcut(const QKeySequence& sequence) const
{
    // An enabled visible match wins; otherwise the first disabled one is returned, so the shortcut
    // still belongs to an item. For example, with a disabled and an enabled item sharing Ctrl+S,
    // the enabled one is returned.
    MenuItem* disabledMatch = nullptr;
    for (MenuItem* item : items_) {
        if (!item->Visible() || !item->HasShortcut(sequence))
            continue;
        if (item->Enabled())
            return item;
        if (!disabledMatch)
            disabledMatch = item;
    }
    return disabledMatch;
}

bool MenuBarModel::AnyItemHasShortcut(const QKeySequence& sequence) const
{
    // Unlike ItemWithShortcut, this also counts hidden items.
    return std::any_of(items_.begin(), items_.end(), [&](const MenuItem* item) { return item->HasShortcut(sequence); });
}

void MenuBarModel::SetApplicationTarget(MenuCommandTarget* target)
{
    appTarget_ = target;
}

void MenuBarModel::EnableMenuItems()
{
    // Does nothing while no model exists.
    if (instance_)
        instance_->RunEnablingPass();
}

void MenuBarModel::RunEnablingPass()
{
    // A handler that asks for a pass while one runs gets the running one.
    if (passRunning_)
        return;
    // Cleared when the pass ends, also when a handler throws.
    const QScopedValueRollback running(passRunning_, true);
    // Each later participant can override the earlier ones, so the focused control has the last
    // word.
    for (MenuItem* item : items_)
        item->SetEnabled(item->AutoEnable());
    StandardEditing::EnableItems(*this, FocusedControl());
    if (appTarget_)
        appTarget_->EnableMenuItems();
    WindowBase* front = WindowList::FrontWindow();
    if (front)
        front->EnableMenuItems();
    auto* control = dynamic_cast<MenuCommandTarget*>(FocusedControl());
    // The control is skipped when it is the front window or the application target, so no target
    // is asked twice.
    if (control && control != static_cast<MenuCommandTarget*>(front) && control != appTarget_)
        control->EnableMenuItems();
}

bool MenuBarModel::Dispatch(const QString& name, int index)
{
    // Each step looks again: a handler may have changed the focus or closed
    // a window before returning false.
    auto* control = dynamic_cast<MenuCommandTarget*>(FocusedControl());
    if (control && control->HandleMenuCommand(name, index))
        return true;
    QPointer<WindowBase> front = WindowList::FrontWindow();
    // The front window is skipped when it is the control already asked.
    if (front && static_cast<MenuCommandTarget*>(front) != control && front->HandleMenuCommand(name, index))
        return true;
    if (appTarget_ && appTarget_->HandleMenuCommand(name, index))
        return true;
    return HandleByDefault(name, index);
}

bool MenuBarModel::HandleByDefault(const QString& name, int index)
{
    // An edit command ends here with the result of Perform, and is never matched to a Quit item.
    if (StandardEditing::IsEditCommand(name))
        return StandardEditing::Perform(name, FocusedControl());
    MenuItem* item = Item(name, index);
    // An unhandled item carrying QuitRole asks the application to quit.
    if (item && item->Action()->menuRole() == QAction::QuitRole) {
        ApplicationQuit::Request();
        return true;
    }
    return false;
}

bool MenuBarModel::Choose(const QString& name, int index)
{
    // A pass runs first, so the enabled check reflects the present state and not the last time the
    // menu opened.
    RunEnablingPass();
    QPointer<MenuItem> item = Item(name, index);
    if (!item || !item->Visible() || !item->Enabled())
        return false;
    Trigger(item);
    return true;
}

void MenuBarModel::Trigger(MenuItem* item)
{
    const OptionKey::MenuCommand command;
    // Copies: the item's own command may remove the item from its menu.
    const QString name = item->Name();
    const int index = item->Index();
    // True from the item's own handler means it is done, and nothing is dispatched.
    if (item->Event_Action())
        return;
    Dispatch(name, index);
}

QWidget* MenuBarModel::FocusedControl()
{
    QWidget* focus = QApplication::focusWidget();
    WindowBase* front = WindowList::FrontWindow();
    // When focus is in another window or nowhere, the front window's own focus widget stands in.
    if (front && (!focus || focus->window() != front))
        focus = front->focusWidget();
    return focus;
}

}  // namespace ostrel
