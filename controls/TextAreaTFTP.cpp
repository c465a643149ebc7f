/*
 * Constructs the multi-line field, passing the parent unchanged through the TFTPEdit layer.
 */
#include "controls/TextAreaTFTP.h"

namespace ostrel {

TextAreaTFTP::TextAreaTFTP(QWidget* parent)
    : TFTPEdit(parent)
{
}

}  // namespace ostrel
