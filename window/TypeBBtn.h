#pragma once
// One button of the transfer window's Send/Receive pair. The pair is one
// control set told apart by index, and the index is the direction the button
// stands for (0 Send, 1 Receive), so the window stores it as its direction
// when the button is pressed.
//
// The keyboard reaches the pair as one stop, as it would a pair of radio
// buttons: Tab stops on the pressed button only, and the arrow keys press
// the other one (Left or Up: Send, Right or Down: Receive) and move there.
// The button with the focus carries a ring in its text's colour: the style's
// own mark, in the selection colour, vanishes on the pressed button.

#include "controls/TFTP_BBtn.h"

namespace ostrel {

class TypeBBtn : public TFTP_BBtn {
    Q_OBJECT
public:
    TypeBBtn(int index, const QString& caption, QWidget* parent = nullptr);
    // The pressed side is drawn in the desktop's selection colours and in
    // bold, so that it cannot be taken for a dimmed button.

    int Index() const { return index_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The button of the pair that stands for `index`, or null.
    TypeBBtn* Partner(int index) const;
    void ShowPressed(bool pressed);

    int index_;
};

}  // namespace ostrel
