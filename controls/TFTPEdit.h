#pragma once
// What the single-line (TextFieldTFTP) and the multi-line (TextAreaTFTP)
// fields of the application share, over their edit-aware base: they carry
// out and enable Edit > Select All while they have the focus, and as group
// members are dimmed by becoming read-only (the text stays visible,
// selectable and copyable) on the window's ground.

#include "controls/EditMenuItems.h"
#include "controls/TFTP_Dimmer.h"
#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuItem.h"

#include <QApplication>
#include <QPalette>

namespace ostrel {

template <class PlusBase> class TFTPEdit : public PlusBase, public TFTP_Dimmer {
public:
    explicit TFTPEdit(QWidget* parent = nullptr)
        : PlusBase(parent)
    {
        this->AddMenuHandler(EditMenuItems::SelectAll, [this](int) { return _EditSelectAll_Action(); });
    }

    // Selects the whole text; always reports the command handled.
    bool _EditSelectAll_Action()
    {
        this->SetSelection(0, static_cast<int>(this->Text().size()));
        return true;
    }

    void DimMe(bool dim) override
    {
        this->setReadOnly(dim);
        // A field that ignores typing must not look as if it took it: its
        // ground takes the window's colour while it is dimmed.
        QPalette look = this->palette();
        const QPalette standard = QApplication::palette(this);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            look.setColor(group, QPalette::Base, standard.color(group, dim ? QPalette::Window : QPalette::Base));
        this->setPalette(look);
    }

protected:
    // Enables Select All, then offers EnableMenuItemsTwo further.
    void Event_EnableMenuItemsTwo() override
    {
        EnableSelectAll();
        OfferEnableMenuItemsTwo();
    }

    // EnableMenuItemsTwo as this layer offers it: to the owner, unless a
    // subclass takes it.
    virtual void OfferEnableMenuItemsTwo() { PlusBase::Event_EnableMenuItemsTwo(); }

    static void EnableSelectAll()
    {
        if (MenuBarModel* model = MenuBarModel::Instance()) {
            if (MenuItem* item = model->Item(EditMenuItems::SelectAll))
                item->SetEnabled(true);
        }
    }
};

}  // namespace ostrel
