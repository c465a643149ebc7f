/*
 * Shows a transfer's record in a read-only, unwrapped text view in the fixed font, with Close and
 * Copy All buttons. The owner fills it with SetText, and CopyAll reads the same text back through
 * Text() for the clipboard.
 */
#include "window/TransferDetailsDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel {

namespace {
constexpr int InitialWidth = 560;
constexpr int InitialHeight = 360;
}  // namespace

TransferDetailsDialog::TransferDetailsDialog(QWidget* parent)
    : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    textView_ = new QPlainTextEdit(this);
    textView_->setReadOnly(true);
    // No wrapping keeps columns aligned; long lines scroll sideways.
    textView_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Digests and columns of times read best in the desktop's fixed font.
    textView_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textView_->setAccessibleName(tr("Transfer record"));
    layout->addWidget(textView_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    copyBtn_ = buttons->addButton(tr("&Copy All"), QDialogButtonBox::ActionRole);
    copyBtn_->setToolTip(tr("Copy the whole record as plain text."));
    connect(copyBtn_, &QPushButton::clicked, this, &TransferDetailsDialog::CopyAll);
    // The Close button emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(InitialWidth, InitialHeight);
}

void TransferDetailsDialog::SetText(const QString& title, const QString& text)
{
    setWindowTitle(title);
    textView_->setPlainText(text);
}

QString TransferDetailsDialog::Text() const
{
    return textView_->toPlainText();
}

void TransferDetailsDialog::CopyAll()
{
    // The clipboard is checked for null before the text is copied.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(Text());
}

}  // namespace ostrel
