#pragma once
// What a real socket driver has to tell its UDPSocket besides datagrams: the
// errors of sends, the peers whose computers answered that nothing listens
// there, and that a write went out. They are gathered here and told later,
// in that order, never from inside the driver call that learned them.

#include "platform/Backend.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

class PendingNotices {
public:
    void AddError(int code) { errors_.push_back(code); }
    void AddUnreachable(std::vector<std::pair<std::string, int>> peers);
    void NoteSent() { sendComplete_ = true; }
    bool Empty() const { return errors_.empty() && unreachable_.empty() && !sendComplete_; }
    bool Urgent() const { return !errors_.empty() || !unreachable_.empty(); }
    void Clear();
    // Tells each one. A handler may close or destroy the socket: false when
    // `alive` has expired by then (nothing is touched after that).
    bool Deliver(const SocketEvents& events, const std::weak_ptr<const bool>& alive);

private:
    std::vector<int> errors_;
    std::vector<std::pair<std::string, int>> unreachable_;  // address, port
    bool sendComplete_ = false;
};

}  // namespace ostrel
