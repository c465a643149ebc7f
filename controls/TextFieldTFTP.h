#pragma once
// The single-line field every editable field of the application derives
// from (see TFTPEdit: Select All, dimming by becoming read-only).

#include "controls/TFTPEdit.h"
#include "controls/TextFieldPlus.h"

namespace ostrel {

class TextFieldTFTP : public TFTPEdit<TextFieldPlus> {
    Q_OBJECT
public:
    explicit TextFieldTFTP(QWidget* parent = nullptr);
};

}  // namespace ostrel
