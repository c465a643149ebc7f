#pragma once
// Ctrl-C and SIGTERM for the command line. The first one is handed to the
// event loop (through a pipe, as a signal handler may do almost nothing),
// where it stops the transfers as Stop does; a second one ends the program
// at once with the interrupted exit code. The handlers are put back when the
// object goes. One at a time.

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace ostrel {

class Interruption : public QObject {
    Q_OBJECT
public:
    static constexpr int ExitCode = 130;

    explicit Interruption(std::function<void()> onFirst);
    ~Interruption() override;

private:
    static void Handle(int signal);
    void Take();

    std::function<void()> onFirst_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ostrel
