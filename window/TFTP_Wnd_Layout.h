#pragma once
// Where the transfer window's controls sit, in which font, and the order
// Tab visits them, as tables: the window makes its controls, registered by
// name, and this arranges them. Top to bottom: the direction, the server,
// the local file and its name on the server, then under the separator the
// strip: the bar (or the ended transfer's buttons) beside Start, and the
// lines of text. Qt's layouts place them, so that a larger font or a longer
// translation grows the window instead of cutting a text.

class QWidget;

namespace ostrel {

class WindowBase;

class TFTP_Wnd_Layout {
public:
    // The content area below the menu bar at the desktop's usual font; it
    // grows for a larger font, longer texts and wrapped lines, and the user
    // does not resize it.
    static constexpr int ContentWidth = 320;
    static constexpr int ContentHeight = 256;

    // Gives the controls their fonts and places them in the window's
    // content area.
    static void Arrange(const WindowBase& window);
    // Tab goes through the controls as the window reads, top to bottom and
    // left to right, whatever order they were made in.
    static void OrderTabStops(const WindowBase& window);
    // Grows the strip, and with it the window, to the lines its wrapped
    // texts need, so that none is cut.
    static void FitWrappedTexts(WindowBase& window);

private:
    static QWidget* Named(const WindowBase& window, const char* name, int index);
};

}  // namespace ostrel
