#pragma once
// The transfer window's items in the application's menu bar: their names
// there, and what the window in front enables and checks of them (and
// unchecks when it goes to the back, so that another kind of window shows
// none of its choices).

#include "window/TransferView.h"

class QWidget;

namespace ostrel {

class TFTP_Wnd_Menus {
public:
    static constexpr const char* FileClose = "FileClose";
    static constexpr const char* TransferType = "OptionsTransferType";  // indexed by mode
    static constexpr const char* FasterTransfer = "OptionsFasterTransfer";
    static constexpr const char* RunAgain = "FileRunAgain";
    static constexpr const char* Details = "FileDetails";

    // The window's items as `menu` has them; the mode and the faster
    // transfer checked as chosen.
    static void Enable(const TransferView::Menu& menu, int mode, bool negotiate);
    // Unchecks what Enable checked.
    static void Clean(int mode);
    // While a menu opened from the keyboard holds the focus in the menu bar:
    // the editing commands enabled for `focus`, the control that had it
    // before.
    static void EnableForEditing(QWidget* focus);
};

}  // namespace ostrel
