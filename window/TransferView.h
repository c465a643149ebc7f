#pragma once
// Everything the transfer window shows, as one value: made by
// TransferPresenter from the window's state and its transfer's snapshot,
// and applied to the widgets by TFTP_Wnd::UpdateControls, which decides
// nothing of its own.

#include <QString>

namespace ostrel {

struct TransferView {
    // What Return and Enter press.
    enum class Default { Start, RunAgain, Details };

    struct Button {
        QString caption;
        QString help;
        bool enabled = false;
        bool visible = false;
    };
    // A status line; its empty name is what a screen reader reads while
    // the line has no text.
    struct Line {
        QString text;
        bool visible = false;

        bool operator==(const Line&) const = default;
    };
    struct Bar {
        bool visible = false;
        int maximum = 0;  // 0: a busy bar, the size unknown
        int value = 0;
    };
    // The window's items in the menu bar.
    struct Menu {
        bool runAgain = false;
        bool details = false;
        bool faster = false;  // enabled; dimmed while a password is typed
    };

    QString title;
    // The set-up's controls look and act dimmed: a transfer runs, or one
    // succeeded.
    bool dimmed = false;
    // Start, Stop or Close.
    Button start;
    Default byDefault = Default::Start;
    Button details;
    Button runAgain;
    bool remoteResetEnabled = false;
    QString dropperHelp;
    bool modeShown = false;
    Bar bar;
    // The block counter, or what the transfer waits for.
    Line progress;
    // How the transfer ended, and its help tag (plain text).
    Line outcome;
    QString outcomeHelp;
    // The figures under the counter, or under the outcome.
    Line meter;
    // What Start will do, or what is still missing.
    Line hint;
    Menu menu;

    // The button Return presses, as shown.
    const Button& DefaultLook() const
    {
        switch (byDefault) {
        case Default::RunAgain:
            return runAgain;
        case Default::Details:
            return details;
        case Default::Start:
            break;
        }
        return start;
    }
};

}  // namespace ostrel
