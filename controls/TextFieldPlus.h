#pragma once
// The single-line edit-aware field: a QLineEdit that relays its events to
// its owner (see TextRelay for the services it adds, TextEvents for what the
// owner hears). Subclasses override the Event_ hooks.

#include "controls/EditAware.h"

#include <QLineEdit>

namespace ostrel {

class TextFieldPlus : public EditAware<QLineEdit> {
    Q_OBJECT
public:
    explicit TextFieldPlus(QWidget* parent = nullptr);

    QString Text() const override;
    int SelStart() const override;
    int SelLength() const override;
    void SetSelection(int start, int length) override;
};

}  // namespace ostrel
