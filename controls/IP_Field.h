#pragma once
// The field for the TFTP server's name or address. Host names and addresses
// never contain a space, so the field refuses the space key. Paste takes the
// clipboard's text without its leading and trailing white space (a terminal
// often copies a trailing space or line break) and refuses, with a beep, a
// text that still holds a space; the menu, the field's own shortcut and its
// context menu all paste this way. Paste is enabled as for any field, from
// the clipboard's formats: the text is read only when Paste is chosen. Text
// set by code is taken as it is.
//
// It takes KeyDown and EnableMenuItemsTwo for itself; its owner gets Opened,
// GotFocus, LostFocus, SelChange and TextChange.

#include "controls/TextFieldTFTP.h"

#include <optional>

namespace ostrel {

class IP_Field : public TextFieldTFTP {
    Q_OBJECT
public:
    explicit IP_Field(QWidget* parent = nullptr);

    // `text` as it is pasted: without leading and trailing white space;
    // nothing when a space is left inside.
    static std::optional<QString> PastedAddress(const QString& text);

    // Pastes the clipboard's text as an address, or beeps; always reports
    // the command handled.
    bool _EditPaste_Action();

protected:
    bool Event_KeyDown(const QString& key) override;
    // Kept from the owner: the field's enabling ends with Select All.
    void OfferEnableMenuItemsTwo() override { }

    // Paste also arrives as the field's own shortcut and context menu.
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

}  // namespace ostrel
