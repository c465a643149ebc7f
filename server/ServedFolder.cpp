#include "server/ServedFolder.h"

#include "engine/TFTP_Base.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#if defined(__linux__) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#include <sys/syscall.h>
#define OSTREL_HAVE_OPENAT2 1
#endif

namespace ostrel {

namespace {
constexpr const char* NotFoundText = "File not found";
constexpr const char* FolderNotFoundText = "Folder not found";
constexpr const char* AccessText = "Access violation";
constexpr const char* OutsideText = "Access violation: the name leads outside the served folder";
constexpr const char* NotRegularText = "Access violation: not a regular file";

// A folder on the way to a file: never a link, never anything else.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Opening never blocks (a FIFO without a writer) nor makes a terminal the
// process's own.
constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool IsRegular(int fd)
{
    struct stat status { };
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

ServedName::Parts AllButLast(const ServedName::Parts& parts)
{
    return ServedName::Parts(parts.begin(), parts.end() - 1);
}
}  // namespace

int ServedFolder::Open(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), FolderFlags);
    if (fd < 0) {
        return errno;
    }
    path_ = path;
    folder_.Reset(fd);
    return 0;
}

std::variant<FileDescriptor, Refusal> ServedFolder::OpenForReading(const ServedName::Parts& parts) const
{
    FileDescriptor file(OpenBeneath(folder_.Get(), ServedName::Joined(parts), ReadFlags));
    if (!file.IsOpen()) {
        return RefusalFor(errno);
    }
    if (!IsRegular(file.Get())) {
        return Refusal{TFTP_Base::ErrorAccessViolation, NotRegularText};
    }
    return file;
}

std::variant<ServedFolder::UploadTarget, Refusal> ServedFolder::TargetForWriting(const ServedName::Parts& parts) const
{
    UploadTarget target;
    target.name = parts.back();
    const ServedName::Parts folders = AllButLast(parts);
    target.folder.Reset(folders.empty() ? ::fcntl(folder_.Get(), F_DUPFD_CLOEXEC, 0)
                                        : OpenBeneath(folder_.Get(), ServedName::Joined(folders), FolderFlags));
    if (!target.folder.IsOpen()) {
        const int systemError = errno;
        if (systemError == ENOENT || systemError == ENOTDIR) {
            return Refusal{TFTP_Base::ErrorFileNotFound, FolderNotFoundText};
        }
        return RefusalFor(systemError);
    }
    struct stat status { };
    if (::fstatat(target.folder.Get(), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link is replaced as an entry of the folder, never written
        // through; anything but a file or a link is left alone.
        if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
            return Refusal{TFTP_Base::ErrorAccessViolation, NotRegularText};
        }
        target.exists = true;
    } else if (errno != ENOENT) {
        return RefusalFor(errno);
    }
    return target;
}

std::optional<std::int64_t> ServedFolder::FreeBytes(const UploadTarget& target)
{
    struct statvfs status { };
    if (::fstatvfs(target.folder.Get(), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.f_bavail) * static_cast<std::int64_t>(status.f_frsize);
}

int ServedFolder::OpenBeneath(int base, const std::string& relative, int flags)
{
#ifdef OSTREL_HAVE_OPENAT2
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd;
    do {
        fd = static_cast<int>(::syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    // A kernel before 5.6, or a sandbox that forbids the call: the walk
    // below, which is stricter still.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
        return fd;
    }
#endif
    ServedName::Parts parts;
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        parts.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    return WalkBeneath(base, parts, flags);
}

int ServedFolder::WalkBeneath(int base, const ServedName::Parts& parts, int flags)
{
    // Each part is a plain name (ServedName refuses ".." and separators),
    // and none may be a link: nothing leads out of the folder.
    FileDescriptor current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (std::size_t index = 0; current.IsOpen() && index < parts.size(); ++index) {
        const bool last = index + 1 == parts.size();
        int fd;
        do {
            fd = ::openat(current.Get(), parts[index].c_str(), (last ? flags : FolderFlags) | O_NOFOLLOW);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int systemError = errno;
            current.Reset();
            errno = systemError;  // for the caller, past the close
            return -1;
        }
        current.Reset(fd);
    }
    return current.Release();
}

Refusal ServedFolder::RefusalFor(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENOTDIR:
        return Refusal{TFTP_Base::ErrorFileNotFound, NotFoundText};
    case EXDEV:
    case ELOOP:
        return Refusal{TFTP_Base::ErrorAccessViolation, OutsideText};
    case EMFILE:
    case ENFILE:
        return Refusal::Busy();
    default:
        return Refusal{TFTP_Base::ErrorAccessViolation, AccessText};
    }
}

}  // namespace ostrel
