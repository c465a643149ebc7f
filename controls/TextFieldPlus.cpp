/*
 * Maps the edit-aware text and selection calls onto QLineEdit.
 */
#include "controls/TextFieldPlus.h"

#include <algorithm>

namespace ostrel {

TextFieldPlus::TextFieldPlus(QWidget* parent)
    : EditAware(parent)
{
}

QString TextFieldPlus::Text() const
{
    return text();
}

int TextFieldPlus::SelStart() const
{
    // Without a selection QLineEdit's selectionStart is -1, so the cursor position is reported
    // instead.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TextFieldPlus::SelLength() const
{
    return selectionLength();
}

void TextFieldPlus::SetSelection(int start, int length)
{
    // Clamping keeps the range inside the text: with 5 characters, start 7 and length 2 become
    // start 5 and length 0.
    const int size = static_cast<int>(text().size());
    start = std::clamp(start, 0, size);
    length = std::clamp(length, 0, size - start);
    if (length == 0)
        setCursorPosition(start);
    else
        setSelection(start, length);
}

}  // namespace ostrel
