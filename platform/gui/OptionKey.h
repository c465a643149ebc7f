#pragma once
// The state of the Option key (Alt on Linux), read at the moment it is
// needed: the keyboard's, unless a Pinned state is in force. While a key
// event is matched against the menu shortcuts, the event's own modifiers are
// pinned, because the keyboard may already have moved on; tests pin the
// state the same way.
//
// A close is an Option-close (every window behind the front one closes with
// it) only when it comes from a command of Ostrel's own menus, chosen or
// typed with Option held. On Linux the window manager's close (its close
// button, Alt+F4) runs no menu command, so it closes just its window even
// though Alt is down; on macOS the close box with Option held is one too.

#include <QScopedValueRollback>

#include <optional>

namespace ostrel {

class OptionKey {
public:
    static bool IsDown();
    // True when the close under way is an Option-close.
    static bool HeldForClose();

    // Pins the state for as long as the object lives.
    class Pinned {
    public:
        explicit Pinned(bool down)
            : rollback_(pinned_, down)
        {
        }

    private:
        QScopedValueRollback<std::optional<bool>> rollback_;
    };

    // Marks a menu command running, with the Option state at its start, for
    // as long as the object lives.
    class MenuCommand {
    public:
        MenuCommand()
            : rollback_(menuCommandOption_, IsDown())
        {
        }

    private:
        QScopedValueRollback<std::optional<bool>> rollback_;
    };

private:
    static std::optional<bool> pinned_;
    static std::optional<bool> menuCommandOption_;
};

}  // namespace ostrel
