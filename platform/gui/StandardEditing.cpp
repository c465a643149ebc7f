/*
 * Carries out the standard editing commands on whichever of the three Qt editor classes has focus.
 * StateOf reduces the focused widget to one EditorState. Applies turns that state into a yes or no
 * for each command, and both the enabling pass (EnableItems) and Perform use it, so a menu item is
 * enabled exactly when Perform would act. Perform then picks the editor class again and calls its
 * own undo, cut, copy or paste, or removes the selection.
 */
#include "platform/gui/StandardEditing.h"

#include "platform/gui/MenuBarModel.h"
#include "platform/gui/MenuItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ostrel {

namespace {

// What the commands need to know about an editor, whatever its class.
struct EditorState {
    bool isEditor = false;
    bool editable = false;
    bool hasSelection = false;
    bool undoAvailable = false;
    bool secret = false;  // password echo: its text never leaves the field
};

// Every field starts false, so a null focus or any other widget gives an all-false state and no
// command applies.
EditorState StateOf(QWidget* focus)
{
    EditorState state;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        state.isEditor = true;
        state.editable = !line->isReadOnly() && line->isEnabled();
        state.hasSelection = line->hasSelectedText();
        state.undoAvailable = line->isUndoAvailable();
        // Any echo mode other than Normal counts as secret, including NoEcho and
        // PasswordEchoOnEdit.
        state.secret = line->echoMode() != QLineEdit::Normal;
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        state.isEditor = true;
        state.editable = !text->isReadOnly() && text->isEnabled();
        state.hasSelection = text->textCursor().hasSelection();
        // Undo needs both: undo and redo turned on for the widget and at least one step in the
        // document's history.
        state.undoAvailable = text->isUndoRedoEnabled() && text->document()->isUndoAvailable();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        state.isEditor = true;
        state.editable = !plain->isReadOnly() && plain->isEnabled();
        state.hasSelection = plain->textCursor().hasSelection();
        state.undoAvailable = plain->isUndoRedoEnabled() && plain->document()->isUndoAvailable();
    }
    return state;
}

// Decided from the clipboard's formats alone: the enabling pass runs on
// every key press, and reading a large text each time would stall typing.
// The text itself is read only when Paste is chosen.
bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

template <class Editor> void RemoveSelection(Editor* editor)
{
    // The edit goes through a copy of the cursor, which is then set back so the editor's own
    // cursor matches the shortened text.
    QTextCursor cursor = editor->textCursor();
    cursor.removeSelectedText();
    editor->setTextCursor(cursor);
}

template <class Editor> bool PerformOnTextEditor(Editor* editor, const QString& itemName)
{
    // A name that is not an edit command returns false, so the caller can fall through to the next
    // handler.
    if (itemName == StandardEditing::Undo)
        editor->undo();
    else if (itemName == StandardEditing::Cut)
        editor->cut();
    else if (itemName == StandardEditing::Copy)
        editor->copy();
    else if (itemName == StandardEditing::Paste)
        editor->paste();
    else if (itemName == StandardEditing::Clear)
        RemoveSelection(editor);
    else
        return false;
    return true;
}

// Clear reaches del() only after Applies has required a selection, so it never deletes the
// character after the cursor.
bool PerformOnLineEdit(QLineEdit* line, const QString& itemName)
{
    if (itemName == StandardEditing::Undo)
        line->undo();
    else if (itemName == StandardEditing::Cut)
        line->cut();
    else if (itemName == StandardEditing::Copy)
        line->copy();
    else if (itemName == StandardEditing::Paste)
        line->paste();
    else if (itemName == StandardEditing::Clear)
        line->del();  // with a selection, deletes just the selection
    else
        return false;
    return true;
}

}  // namespace

bool StandardEditing::IsEditCommand(const QString& itemName)
{
    return itemName == Undo || itemName == Cut || itemName == Copy || itemName == Paste || itemName == Clear;
}

bool StandardEditing::Applies(const QString& itemName, QWidget* focus)
{
    const EditorState state = StateOf(focus);
    if (!state.isEditor)
        return false;
    // A password field with a selection can Clear when it is editable but never Cut or Copy. A
    // read-only field with text on the clipboard cannot Paste.
    if (itemName == Undo)
        return state.editable && state.undoAvailable;
    if (itemName == Cut)
        return state.editable && state.hasSelection && !state.secret;
    if (itemName == Copy)
        return state.hasSelection && !state.secret;
    if (itemName == Paste)
        return state.editable && ClipboardHasText();
    if (itemName == Clear)
        return state.editable && state.hasSelection;
    return false;
}

void StandardEditing::EnableItems(MenuBarModel& model, QWidget* focus)
{
    // Only the first item (index 0) of each of the five names is set. A name with no item is
    // skipped, and all other items keep what the pass gave them.
    for (const char* name : {Undo, Cut, Copy, Paste, Clear}) {
        if (MenuItem* item = model.Item(QString::fromLatin1(name)))
            item->SetEnabled(Applies(QString::fromLatin1(name), focus));
    }
}

bool StandardEditing::Perform(const QString& itemName, QWidget* focus)
{
    // Applies is checked again when the command runs, so Perform never copies from a secret field
    // or changes a read-only one, even when no enabling pass ran first.
    if (!Applies(itemName, focus))
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return PerformOnLineEdit(line, itemName);
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return PerformOnTextEditor(text, itemName);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return PerformOnTextEditor(plain, itemName);
    return false;
}

}  // namespace ostrel
