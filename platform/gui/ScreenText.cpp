/*
 * Builds the one-line form of a text one code point at a time: each becomes a space, U+FFFD, or a
 * copy of itself.
 */
#include "platform/gui/ScreenText.h"

#include <QChar>

namespace ostrel {

namespace {

constexpr char32_t LineSeparator = 0x2028;
constexpr char32_t ParagraphSeparator = 0x2029;
constexpr char32_t NextLine = 0x0085;

bool BreaksTheLine(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == U'\t' || c == U'\v' || c == U'\f' || c == NextLine || c == LineSeparator ||
        c == ParagraphSeparator;
}

bool IsHidden(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Other_Surrogate;
}

}  // namespace

QString ScreenText::OneLine(QStringView text)
{
    QString shown;
    // The result is never longer than the input, because a hidden pair shrinks to one U+FFFD.
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        char32_t c = text[i].unicode();
        // A high surrogate counts as a pair only when a low one follows; a lone surrogate stays
        // one unit and, as Other_Surrogate, becomes U+FFFD.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // Each breaking character gives one space, so "a\r\nb" becomes "a  b". A kept character is
        // copied as its original units from start to i, which is two units for a pair.
        if (BreaksTheLine(c))
            shown += QLatin1Char(' ');
        else if (IsHidden(c))
            shown += QChar(QChar::ReplacementCharacter);
        else
            shown += text.sliced(start, i - start + 1);
    }
    return shown;
}

}  // namespace ostrel
