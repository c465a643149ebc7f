/*
 * Builds the menu bar in a fixed order: File, Edit, Options, Window, then About. Handlers and
 * enabling code find each item later by its name, and by its index where two items share a name.
 */
#include "shell/Menu.h"

#include "platform/gui/MenuItem.h"
#include "shell/MNU_WindowItem.h"

#include <QAction>
#include <QMenu>

namespace ostrel {

namespace {
// These give names to AddItem's boolean argument. Only Quit and About pass AutoOn.
constexpr bool AutoOn = true;
constexpr bool AutoOff = false;
}  // namespace

Menu::Menu(QObject* parent)
    : MenuBarModel(parent)
{
    // The order of these calls is the order of the menus on the bar. On Linux, the Help menu that
    // AddAboutItem creates therefore comes last.
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    AddAboutItem();
}

// Every menu and item carries a mnemonic (Alt and the underlined letter on
// Linux); the words shown stay the same.
void Menu::Untitled1()
{
    QMenu* file = AddMenu("UntitledMenu5", tr("&File"));
    AddItem(file, "FileNew", tr("&New"), "Cmd+N", AutoOff);
    AddItem(file, "FileServe", tr("&Serve Folder..."), "Cmd+Shift+O", AutoOff);
    AddItem(file, "FileClose", tr("&Close Window"), "Cmd+W", AutoOff);
    AddItem(file, "FileCloseAll", tr("Close &All"), "Cmd+Option+W", AutoOff);
    AddSeparator(file, "UntitledMenu7");
    AddItem(file, "FileRunAgain", tr("&Run Again"), "Cmd+R", AutoOff);
    AddItem(file, "FileDetails", tr("Transfer &Details..."), "Cmd+I", AutoOff);
    AddItem(file, "FileSaveLog", tr("Save &Log..."), "", AutoOff);
    AddSeparator(file, "UntitledMenu6");
    MenuItem* quit = AddItem(file, "FileQuit", tr("&Quit"), "Cmd+Q", AutoOn);
    // With the Quit role, macOS moves the item into the application menu. On Linux it stays at the
    // bottom of File.
    quit->Action()->setMenuRole(QAction::QuitRole);
}

void Menu::Untitled2()
{
    QMenu* edit = AddMenu("UntitledMenu2", tr("&Edit"));
    AddItem(edit, "EditUndo", tr("&Undo"), "Cmd+Z", AutoOff);
    AddSeparator(edit, "UntitledMenu4");
    AddItem(edit, "EditCut", tr("Cu&t"), "Cmd+X", AutoOff);
    AddItem(edit, "EditCopy", tr("&Copy"), "Cmd+C", AutoOff);
    AddItem(edit, "EditPaste", tr("&Paste"), "Cmd+V", AutoOff);
    AddItem(edit, "EditClear", tr("Cl&ear"), "", AutoOff);
    AddSeparator(edit, "UntitledMenu3");
    AddItem(edit, "EditSelectAll", tr("Select &All"), "Cmd+A", AutoOff);
}

void Menu::Untitled3()
{
    QMenu* options = AddMenu("UntitledMenu1", tr("&Options"));
    // Both transfer-type items share one name. Code that acts on them tells them apart by the
    // index: 0 for Binary, 1 for Text.
    AddItem(options, "OptionsTransferType", tr("Transfer as &Binary"), "Cmd+B", AutoOff, 0);
    AddItem(options, "OptionsTransferType", tr("Transfer as &Text"), "Cmd+T", AutoOff, 1);
    AddSeparator(options, "UntitledMenu5");
    AddItem(options, "OptionsFasterTransfer", tr("&Negotiate Faster Transfer"), "Cmd+F", AutoOff);
}

void Menu::Untitled4()
{
    // The Window menu is registered under WindowMenuName. That is the key WindowMenu() and
    // Window_Methods::EnableWindowMenu use to find it.
    QMenu* window = AddMenu(WindowMenuName, tr("&Window"));
    // Replaced by the window entries at the first menu update.
    Adopt(window, new MNU_WindowItem("WindowPlaceHolder", 0, tr("Place Holder"), nullptr));
}

void Menu::AddAboutItem()
{
#ifdef Q_OS_MACOS
    // The About role moves it to the application menu.
    QMenu* host = MenuBarModel::Menu(WindowMenuName);
#else
    // The Help menu exists only off macOS, where nothing moves About out of the bar.
    QMenu* host = AddMenu("HelpMenu", tr("&Help"));
#endif
    // The item is named "AppleAbout" on every platform. Handlers and tests reach it by that name.
    MenuItem* about = AddItem(host, "AppleAbout", tr("&About Ostrel"), "", AutoOn);
    about->Action()->setMenuRole(QAction::AboutRole);
}

}  // namespace ostrel
