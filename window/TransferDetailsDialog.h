#pragma once
// The record of a transfer in a window of its own: read-only text the user
// can select, and a button that copies all of it, for a ticket. One per
// transfer window, which owns it and replaces its text.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace ostrel {

class TransferDetailsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransferDetailsDialog(QWidget* parent);

    void SetText(const QString& title, const QString& text);
    QString Text() const;
    QPushButton* CopyButton() const { return copyBtn_; }

private:
    void CopyAll();

    QPlainTextEdit* textView_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
};

}  // namespace ostrel
