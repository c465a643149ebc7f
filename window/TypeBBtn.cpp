#include "window/TypeBBtn.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

namespace ostrel {

namespace {

constexpr int FirstOfPair = 0;
constexpr int SecondOfPair = 1;
// The focus ring: its width, and how far inside the button's edge it runs.
constexpr int FocusRingWidth = 2;
constexpr int FocusRingInset = 3;

}  // namespace

TypeBBtn::TypeBBtn(int index, const QString& caption, QWidget* parent)
    : TFTP_BBtn(caption, parent)
    , index_(index)
{
    setFocusPolicy(Qt::NoFocus);
    // Only the pressed button is a Tab stop.
    connect(this, &QAbstractButton::toggled, this, [this](bool pressed) {
        setFocusPolicy(pressed ? Qt::TabFocus : Qt::NoFocus);
        ShowPressed(pressed);
    });
}

void TypeBBtn::ShowPressed(bool pressed)
{
    QPalette look = parentWidget() ? parentWidget()->palette() : QPalette();
    if (pressed) {
        // Also while the pair is dimmed during a transfer: the direction
        // chosen stays plain to see.
        const QColor fill = look.color(QPalette::Active, QPalette::Highlight);
        const QColor text = look.color(QPalette::Active, QPalette::HighlightedText);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            look.setColor(group, QPalette::Button, fill);
            look.setColor(group, QPalette::ButtonText, text);
        }
    }
    setPalette(look);
    QFont font = this->font();
    font.setBold(pressed);
    setFont(font);
}

TypeBBtn* TypeBBtn::Partner(int index) const
{
    if (!parentWidget())
        return nullptr;
    for (TypeBBtn* button : parentWidget()->findChildren<TypeBBtn*>(Qt::FindDirectChildrenOnly)) {
        if (button->Index() == index)
            return button;
    }
    return nullptr;
}

void TypeBBtn::paintEvent(QPaintEvent* event)
{
    TFTP_BBtn::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), FocusRingWidth, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(FocusRingInset, FocusRingInset, -FocusRingInset, -FocusRingInset));
}

void TypeBBtn::keyPressEvent(QKeyEvent* event)
{
    int wanted = -1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        wanted = FirstOfPair;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        wanted = SecondOfPair;
        break;
    default:
        TFTP_BBtn::keyPressEvent(event);
        return;
    }
    event->accept();
    TypeBBtn* target = Partner(wanted);
    if (!target || target == this || !target->isEnabled())
        return;
    // Pressing it lets the window switch the pair; the focus follows.
    target->click();
    target->setFocus(Qt::TabFocusReason);
}

}  // namespace ostrel
