/*
 * Constructs the bevel button; both constructors leave it checkable, which gives it a pressed
 * look.
 */
#include "controls/TFTP_BBtn.h"

namespace ostrel {

TFTP_BBtn::TFTP_BBtn(QWidget* parent)
    : TFTP_BBtn(QString(), parent)
{
}

TFTP_BBtn::TFTP_BBtn(const QString& caption, QWidget* parent)
    : TFTP_Button(caption, parent)
{
    setCheckable(true);
}

}  // namespace ostrel
