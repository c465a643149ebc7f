#pragma once
// Ostrel's QApplication: where every event is dispatched, it catches the
// exceptions that escape event handlers and hands them to the application
// object's error report, so Ostrel goes on running. It also turns the
// platform's own application events into the application object's: files
// the system asks Ostrel to open (QFileOpenEvent, macOS), re-activation
// (macOS), and the system's quit request, which passes every window's
// close query like File > Quit. The application object hears of them
// through the signals below.

#include "app/RuntimeException.h"

#include <QApplication>
#include <QString>

namespace ostrel {

class OstrelApplication : public QApplication {
    Q_OBJECT
public:
    OstrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Reports an exception that was caught where events are dispatched: to
    // the receivers of UnhandledException, or, while there are none, as an
    // error report of its own.
    void HandleException(const RuntimeException& error);

signals:
    void UnhandledException(const ostrel::RuntimeException& error);
    // A file the system asks Ostrel to open; not taken while unconnected.
    void FileOpenRequested(const QString& path);
    // Ostrel activated again by the system (macOS).
    void ReopenRequested();

protected:
    bool event(QEvent* event) override;

private:
    template <typename Signal> bool IsConnected(Signal signal) const;
};

}  // namespace ostrel
