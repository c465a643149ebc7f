#pragma once
// The question asked before a running transfer is stopped, by Stop or by
// closing its window. Its buttons say what they do ("Stop Transfer",
// "Continue"); Continue, the safe answer, is the default and what Escape
// chooses, so that an Enter meant for something else never stops a
// transfer. The window closes it, answering Continue, when the transfer ends
// on its own while it is open: there is nothing left to stop then.
//
// Shown with a QMessageBox; while a DialogAnswerer is installed, that
// answers instead (Continue is the action button, Stop Transfer the
// alternate one).

#include <QCoreApplication>
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace ostrel {

class StopQuestion {
    Q_DECLARE_TR_FUNCTIONS(ostrel::StopQuestion)

public:
    // Asks over `window`, titled `title`, about the file named `fileName`,
    // and waits; true when the user chose to stop.
    bool Ask(QWidget* window, const QString& title, const QString& fileName);
    // Closes the question if it is open, as if Continue had been chosen.
    void Dismiss();
    bool IsOpen() const { return !box_.isNull(); }

private:
    QPointer<QMessageBox> box_;
};

}  // namespace ostrel
