/*
 * Open acts only once: the first call shows the build's version and emits Opened, and every later
 * call does nothing.
 */
#include "app/Version_Fld.h"

namespace ostrel {

Version_Fld::Version_Fld(QWidget* parent)
    : QLabel(tr(InitialText), parent)
{
    setTextFormat(Qt::PlainText);
}

void Version_Fld::Open()
{
    if (opened_)
        return;
    opened_ = true;
    Event_Open();
}

QString Version_Fld::ShortVersion()
{
    return QString::fromLatin1(OSTREL_VERSION);
}

void Version_Fld::Event_Open()
{
    setText(ShortVersion());
    emit Opened();
}

}  // namespace ostrel
