/*
 * Label that shows the chosen local file's bare name, with the whole path in its tool tip, or the
 * text it had at opening while no file is set. Open runs once, called by the owner or by the first
 * show: it records that text and clears the file. paintEvent draws the text elided in the middle
 * to fit.
 */
#include "controls/FilenameField.h"

#include "platform/gui/ScreenText.h"

#include <QFile>
#include <QPainter>
#include <QStyle>

namespace ostrel {

FilenameField::FilenameField(QWidget* parent)
    : FilenameField(QString(), parent)
{
}

FilenameField::FilenameField(const QString& initialText, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(initialText);
}

void FilenameField::Open()
{
    // Guards the single opening, so a later show cannot overwrite the initial text after a file
    // was set.
    if (opened_)
        return;
    opened_ = true;
    myInitialText_ = text();
    SetFile(nullptr);
    emit Opened();
}

void FilenameField::SetFile(FolderItemPtr file)
{
    file_ = std::move(file);
    setText(file_ ? DisplayName(file_->Name()) : myInitialText_);
    // Escaped, so that the tool tip never reads the path as mark-up.
    setToolTip(file_ ? Qt::convertFromPlainText(WholePath(), Qt::WhiteSpaceNoWrap) : QString());
}

QString FilenameField::WholePath() const
{
    if (!file_)
        return QString();
    // The path's bytes are decoded with the file system's encoding, then made safe for one line.
    return ScreenText::OneLine(QFile::decodeName(QByteArray::fromStdString(file_->Path().string())));
}

QString FilenameField::ShownText() const
{
    // Cut in the middle: a name's start and its extension tell files apart.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void FilenameField::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

void FilenameField::DimMe(bool dim)
{
    setEnabled(!dim);
}

QString FilenameField::DisplayName(const std::string& name)
{
    // UTF-8; invalid bytes become U+FFFD.
    return ScreenText::OneLine(QString::fromStdString(name));
}

void FilenameField::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    Open();
}

}  // namespace ostrel
