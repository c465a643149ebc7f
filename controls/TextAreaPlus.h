#pragma once
// The multi-line edit-aware field: a QTextEdit that relays its events to its
// owner (see TextRelay for the services it adds, TextEvents for what the
// owner hears). It takes only plain text from the clipboard and from drops;
// styles come from code alone. Its text reports line breaks as "\n".

#include "controls/EditAware.h"

#include <QTextEdit>

namespace ostrel {

class TextAreaPlus : public EditAware<QTextEdit> {
    Q_OBJECT
public:
    explicit TextAreaPlus(QWidget* parent = nullptr);

    QString Text() const override;
    int SelStart() const override;
    int SelLength() const override;
    void SetSelection(int start, int length) override;

protected:
    // The document's characters, one per position: block breaks appear as
    // QChar::ParagraphSeparator, and no character is converted.
    QString RawText() const;
};

}  // namespace ostrel
