#include "controls/TextAreaPlus.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ostrel {

TextAreaPlus::TextAreaPlus(QWidget* parent)
    : EditAware(parent)
{
    setAcceptRichText(false);
}

QString TextAreaPlus::RawText() const
{
    return document()->toRawText();
}

// Keeps one character per document position (unlike toPlainText, which
// also turns non-breaking spaces into spaces), so positions found in the
// text are positions in the field.
QString TextAreaPlus::Text() const
{
    QString text = RawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

int TextAreaPlus::SelStart() const
{
    return textCursor().selectionStart();
}

int TextAreaPlus::SelLength() const
{
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TextAreaPlus::SetSelection(int start, int length)
{
    const int size = static_cast<int>(RawText().size());
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

}  // namespace ostrel
