/*
 * Draws the label's text on one line, cut to the contents width in the chosen elide mode, and
 * answers a tool-tip request with the full text only while the text is cut. ShownText is the one
 * place the cut is worked out, and painting, IsElided and the tool tip all go through it, so they
 * agree at every width.
 */
#include "window/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QToolTip>

namespace ostrel {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    // Plain text with no wrapping keeps the one line that ShownText measures the same as the line
    // that is drawn.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

QString ElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), elideMode_, contentsRect().width());
}

void ElidedLabel::SetElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    update();
}

QString ElidedLabel::FullTextTip() const
{
    if (!IsElided())
        return QString();
    // Escaped, so that a tool tip never reads the text as mark-up.
    return Qt::convertFromPlainText(text(), Qt::WhiteSpaceNormal);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Any width will do: the text is cut to fit.
    return {0, QLabel::minimumSizeHint().height()};
}

bool ElidedLabel::event(QEvent* event)
{
    // A tool tip set from outside wins; only when none is set does the label offer its own, or
    // hide any tip that is showing.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString tip = FullTextTip();
        auto* help = static_cast<QHelpEvent*>(event);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                          foregroundRole());
}

}  // namespace ostrel
