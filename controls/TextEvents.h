#pragma once
// The notifications an edit-aware field (TextFieldPlus, TextAreaPlus and
// what derives from them) offers its owner, as signals. The two fields share
// one implementation, a class template (EditAware), and a template cannot
// declare signals; so every field carries one of these and owners connect to
// field->Events().

#include <QObject>
#include <QString>

namespace ostrel {

class TextEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Raised once: when the field's window opens or, failing that, on the
    // field's first show.
    void Opened();
    void GotFocus();
    void LostFocus();
    void SelChange();
    void TextChange();
    // The menu bar's enabling pass reaching the focused field.
    void EnableMenuItemsTwo();
    // A key press, before the field processes it (see EditKeys for the key
    // strings). A receiver that takes the key sets *consumed, and the field
    // then does nothing with it. Direct connections only: the answer is
    // needed before the field goes on.
    void KeyDown(const QString& key, bool* consumed);
};

}  // namespace ostrel
