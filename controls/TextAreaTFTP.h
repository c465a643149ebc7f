#pragma once
// The multi-line field every marked-up pane of the application derives from
// (see TFTPEdit: Select All, dimming by becoming read-only).

#include "controls/TFTPEdit.h"
#include "controls/TextAreaPlus.h"

namespace ostrel {

class TextAreaTFTP : public TFTPEdit<TextAreaPlus> {
    Q_OBJECT
public:
    explicit TextAreaTFTP(QWidget* parent = nullptr);
};

}  // namespace ostrel
