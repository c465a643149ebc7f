/*
 * Translates Qt key events into the fields' key strings and predicts the text a press leaves
 * behind. IsReportedKey drops lone modifier presses. KeyString maps editing and navigation keys to
 * control codes and passes typed text only when TypesText allows it. ValueAfterKey applies such a
 * key string to a text and a selection.
 */
#include "controls/EditKeys.h"

#include <QKeyEvent>

#include <algorithm>

namespace ostrel {

namespace {

// Start of the character that ends at `pos`, treating a surrogate pair as one.
int PreviousCharacter(const QString& text, int pos)
{
    // Checking pos >= 2 keeps both reads inside the text; a lone low surrogate counts as one
    // character.
    if (pos >= 2 && text.at(pos - 1).isLowSurrogate() && text.at(pos - 2).isHighSurrogate())
        return pos - 2;
    return pos - 1;
}

// End of the character that starts at `pos`, treating a surrogate pair as one.
int NextCharacter(const QString& text, int pos)
{
    // For example, at pos 0 of a text starting with a two-QChar emoji the result is 2; an unpaired
    // high surrogate advances by 1.
    if (pos + 1 < text.size() && text.at(pos).isHighSurrogate() && text.at(pos + 1).isLowSurrogate())
        return pos + 2;
    return pos + 1;
}

}  // namespace

bool EditKeys::IsReportedKey(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return false;
    default:
        return true;
    }
}

QString EditKeys::KeyString(const QKeyEvent& event)
{
    auto code = [](char16_t c) { return QString(QChar(c)); };
    switch (event.key()) {
    case Qt::Key_Backspace:
        return code(BackspaceCode);
    case Qt::Key_Delete:
        return code(ForwardDeleteCode);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return code(TabCode);
    case Qt::Key_Return:
        return code(ReturnCode);
    case Qt::Key_Enter:
        return code(EnterCode);
    case Qt::Key_Escape:
        return code(EscapeCode);
    case Qt::Key_Left:
        return code(LeftArrowCode);
    case Qt::Key_Right:
        return code(RightArrowCode);
    case Qt::Key_Up:
        return code(UpArrowCode);
    case Qt::Key_Down:
        return code(DownArrowCode);
    case Qt::Key_Home:
        return code(HomeCode);
    case Qt::Key_End:
        return code(EndCode);
    case Qt::Key_PageUp:
        return code(PageUpCode);
    case Qt::Key_PageDown:
        return code(PageDownCode);
    default:
        // A press with a command modifier types nothing, so its string is empty.
        return TypesText(event) ? event.text() : QString();
    }
}

bool EditKeys::TypesText(const QKeyEvent& event)
{
#ifdef Q_OS_MACOS
    constexpr Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::MetaModifier;
#else
    constexpr Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
#endif
    // Shift alone leaves a press typing text; any command modifier, even together with Shift,
    // makes it a command.
    return (event.modifiers() & commandModifiers) == Qt::NoModifier;
}

QString EditKeys::ValueAfterKey(const QString& text, int selStart, int selLength, const QString& key)
{
    const int size = static_cast<int>(text.size());
    // Clamped so the slicing below stays inside the text, e.g. selStart 10 and selLength 5 on a
    // 6-character text give start 6 and length 0.
    int start = std::clamp(selStart, 0, size);
    int length = std::clamp(selLength, 0, size - start);

    QString inserted;
    const char16_t code = key.isEmpty() ? char16_t{0} : key.at(0).unicode();
    switch (code) {
    case BackspaceCode:
        // With a selection, Backspace deletes just the selection; without one, it deletes the
        // character before the caret, e.g. 'ab' with the caret at 2 gives 'a'.
        if (length == 0 && start > 0) {
            const int end = start;
            start = PreviousCharacter(text, start);
            length = end - start;
        }
        break;
    case ForwardDeleteCode:
        if (length == 0 && start < size)
            length = NextCharacter(text, start) - start;
        break;
    case TabCode:
    case ReturnCode:
    case LeftArrowCode:
    case RightArrowCode:
    case UpArrowCode:
    case DownArrowCode:
        break;
    default:
        inserted = key;  // an empty key inserts nothing
        break;
    }
    // For example, text 'abc' with start 1, length 1 and key 'x' gives 'a' + 'x' + 'c', that is
    // 'axc'.
    return text.left(start) + inserted + text.mid(start + length);
}

}  // namespace ostrel
