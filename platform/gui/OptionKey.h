#pragma once
// The state of the Option key (Alt on Linux), read at the moment it is
// needed: the keyboard's, unless a Pinned state is in force. While a key
// event is matched against the menu shortcuts, the event's own modifiers are
// pinned, because the keyboard may already have moved on; tests pin the
// state the same way.

#include <QScopedValueRollback>

#include <optional>

namespace ostrel {

class OptionKey {
public:
    static bool IsDown();

    // Pins the state for as long as the object lives.
    class Pinned {
    public:
        explicit Pinned(bool down) : rollback_(pinned_, down) {}

    private:
        QScopedValueRollback<std::optional<bool>> rollback_;
    };

private:
    static std::optional<bool> pinned_;
};

}  // namespace ostrel
