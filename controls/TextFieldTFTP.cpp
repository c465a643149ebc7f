/*
 * Constructs the single-line field, passing the parent unchanged through the TFTPEdit layer.
 */
#include "controls/TextFieldTFTP.h"

namespace ostrel {

TextFieldTFTP::TextFieldTFTP(QWidget* parent)
    : TFTPEdit(parent)
{
}

}  // namespace ostrel
