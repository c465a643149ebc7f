#include "controls/FilenameField.h"

#include "platform/gui/ScreenText.h"

namespace ostrel {

FilenameField::FilenameField(QWidget* parent) : FilenameField(QString(), parent) {}

FilenameField::FilenameField(const QString& initialText, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(initialText);
}

void FilenameField::Open() {
    if (opened_)
        return;
    opened_ = true;
    myInitialText_ = text();
    SetFile(nullptr);
    emit Opened();
}

void FilenameField::SetFile(FolderItemPtr file) {
    file_ = std::move(file);
    setText(file_ ? DisplayName(file_->Name()) : myInitialText_);
}

void FilenameField::DimMe(bool dim) {
    setEnabled(!dim);
}

QString FilenameField::DisplayName(const std::string& name) {
    // UTF-8; invalid bytes become U+FFFD.
    return ScreenText::OneLine(QString::fromStdString(name));
}

void FilenameField::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    Open();
}

}  // namespace ostrel
