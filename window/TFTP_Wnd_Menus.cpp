/*
 * Sets the shared menu bar's items for a transfer window, finding each item by name (and index
 * within a set) in the application's menu bar model. Enable sets items from the presenter's menu
 * flags, the transfer mode and the negotiate setting, Clean removes this window's checks, and
 * EnableForEditing hands the editing items to a given control. A missing model or item is skipped,
 * never an error.
 */
#include "window/TFTP_Wnd_Menus.h"

#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuCommandTarget.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/StandardEditing.h"
#include "window/TransferWindowState.h"

#include <QMenuBar>

namespace ostrel {

namespace {

MenuItem* ItemNamed(const char* name, int index = 0)
{
    // Without a model, every lookup yields null and each caller skips its item.
    MenuBarModel* model = MenuBarModel::Instance();
    return model ? model->Item(QString::fromLatin1(name), index) : nullptr;
}

}  // namespace

void TFTP_Wnd_Menus::Enable(const TransferView::Menu& menu, int mode, bool negotiate)
{
    if (MenuItem* close = ItemNamed(FileClose))
        close->SetEnabled(true);
    for (int index : {TransferWindowState::ModeBinary, TransferWindowState::ModeText}) {
        if (MenuItem* type = ItemNamed(TransferType, index)) {
            type->SetEnabled(true);
            // Exactly one of the two type items ends checked: with mode Text, Text is checked and
            // Binary unchecked.
            type->SetChecked(index == mode);
        }
    }
    if (MenuItem* again = ItemNamed(RunAgain))
        again->SetEnabled(menu.runAgain);
    if (MenuItem* details = ItemNamed(Details))
        details->SetEnabled(menu.details);
    if (MenuItem* faster = ItemNamed(FasterTransfer)) {
        faster->SetEnabled(menu.faster);
        faster->SetChecked(negotiate);
    }
}

void TFTP_Wnd_Menus::Clean(int mode)
{
    if (MenuItem* type = ItemNamed(TransferType, mode))
        type->SetChecked(false);
    if (MenuItem* faster = ItemNamed(FasterTransfer))
        faster->SetChecked(false);
}

void TFTP_Wnd_Menus::EnableForEditing(QWidget* focus)
{
    MenuBarModel* model = MenuBarModel::Instance();
    // Acts only while the menu bar itself holds the focus, so the editing items follow the control
    // passed in, not the menu bar.
    if (!model || !focus || !qobject_cast<QMenuBar*>(MenuBarModel::FocusedControl()))
        return;
    StandardEditing::EnableItems(*model, focus);
    // Controls that are not command targets get only the standard editing items.
    if (auto* control = dynamic_cast<MenuCommandTarget*>(focus))
        control->EnableMenuItems();
}

}  // namespace ostrel
