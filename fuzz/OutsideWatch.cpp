/*
 * Opens a nonblocking inotify descriptor watching the folder above the served one, and on each
 * Touched call drains every pending event until a read finds nothing, returning the entry names
 * other than the served folder's own. Off Linux, or when setup fails, the descriptor stays -1 and
 * Touched returns nothing.
 */
#include "fuzz/OutsideWatch.h"

#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <array>
#include <cstring>

namespace ostrel::fuzz {

namespace {
#ifdef __linux__
constexpr std::uint32_t Touches =
    IN_ACCESS | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_OPEN | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
#endif
constexpr const char* TheFolderItself = ".";
constexpr std::size_t EventBufferBytes = 4096;
}  // namespace

OutsideWatch::OutsideWatch(const std::filesystem::path& above, std::string servedName)
    : servedName_(std::move(servedName))
{
#ifdef __linux__
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A failed watch closes the descriptor, so Touched then reports nothing rather than failing.
    if (fd_ >= 0 && ::inotify_add_watch(fd_, above.c_str(), Touches) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
#else
    (void)above;
#endif
}

OutsideWatch::~OutsideWatch()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::vector<std::string> OutsideWatch::Touched()
{
    std::vector<std::string> touched;
#ifdef __linux__
    alignas(inotify_event) std::array<char, EventBufferBytes> buffer;
    ssize_t got;
    while (fd_ >= 0 && (got = ::read(fd_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + at, sizeof event);
            // An event with no name is about the watched folder itself, reported as ".", and each
            // event is followed by its name bytes.
            const std::string name = event.len > 0 ? std::string(buffer.data() + at + sizeof event) : TheFolderItself;
            if (name != servedName_) {
                touched.push_back(name);
            }
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
#endif
    return touched;
}

}  // namespace ostrel::fuzz
