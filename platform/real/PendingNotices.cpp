/*
 * Holds a socket driver's notices until Deliver hands them to the SocketEvents handlers: every
 * queued error, then every unreachable peer, then at most one send-complete. After each handler,
 * Deliver checks the weak liveness token and stops at once if it has expired. Clear drops
 * everything.
 */
#include "platform/real/PendingNotices.h"

#include <iterator>

namespace ostrel {

void PendingNotices::AddUnreachable(std::vector<std::pair<std::string, int>> peers)
{
    // Appends after any peers not yet told, moving the strings in; a peer that appears twice is
    // kept twice.
    unreachable_.insert(unreachable_.end(), std::make_move_iterator(peers.begin()),
                        std::make_move_iterator(peers.end()));
}

void PendingNotices::Clear()
{
    errors_.clear();
    unreachable_.clear();
    sendComplete_ = false;
}

bool PendingNotices::Deliver(const SocketEvents& events, const std::weak_ptr<const bool>& alive)
{
    // Each is taken off before its handler runs: a handler that closes the
    // socket clears the rest.
    while (!errors_.empty()) {
        const int code = errors_.front();
        errors_.erase(errors_.begin());
        if (const auto notify = events.error) {
            notify(code);
        }
        if (alive.expired()) {
            return false;
        }
    }
    while (!unreachable_.empty()) {
        const auto [address, port] = unreachable_.front();
        unreachable_.erase(unreachable_.begin());
        if (const auto notify = events.unreachable) {
            notify(address, port);
        }
        if (alive.expired()) {
            return false;
        }
    }
    if (sendComplete_) {
        // Reset before the handler, so a send made inside it sets the flag again for the next
        // delivery.
        sendComplete_ = false;
        if (const auto notify = events.sendComplete) {
            notify();
        }
        if (alive.expired()) {
            return false;
        }
    }
    return true;
}

}  // namespace ostrel
