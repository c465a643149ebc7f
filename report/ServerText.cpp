#include "report/ServerText.h"

#include "platform/gui/ScreenText.h"

namespace ostrel {

QString ServerText::ForDisplay(const std::string& bytes)
{
    // A TFTP message is a string ended by a zero byte; anything after it is
    // padding, not text.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    return ScreenText::OneLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace ostrel
