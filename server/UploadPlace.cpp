/*
 * Receives an upload into a temporary file opened relative to the held folder descriptor, then
 * moves it onto its name as the upload policy says. CreateTemporary must come first. On success
 * Commit forgets the temporary, so the destructor's Discard leaves the result alone. Any temporary
 * still recorded is unlinked by Discard or at destruction. Name clashes are retried under numbered
 * names up to MaxNameAttempts times.
 */
#include "server/UploadPlace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {
constexpr const char* TemporaryPrefix = ".";
constexpr const char* TemporarySuffix = ".part";
constexpr const char* FallbackTemporaryBase = "ostrel-upload";
constexpr const char* VersionTimeFormat = "%Y-%m-%dT%H-%M-%S";
constexpr std::size_t VersionTimeRoom = 32;
// Permissions of a new file before the user's umask applies.
constexpr mode_t NewFileMode = 0666;
}  // namespace

UploadPlace::UploadPlace(FileDescriptor folder, std::string name, UploadPolicy policy, WallClock clock)
    : folder_(std::move(folder))
    , name_(std::move(name))
    , policy_(policy)
    , clock_(std::move(clock))
{
}

UploadPlace::~UploadPlace()
{
    Discard();
}

std::unique_ptr<BinaryStream> UploadPlace::CreateTemporary(int& systemError)
{
    // EEXIST stays the answer if every attempt finds its name taken.
    systemError = EEXIST;
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const std::string candidate = TemporaryName(attempt);
        // O_CREAT with O_EXCL fails on any existing name, so a file already there is never reused,
        // and O_NOFOLLOW keeps a link at the name from being followed.
        const int fd =
            ::openat(folder_.Get(), candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewFileMode);
        if (fd >= 0) {
            // The name is recorded before the stream is made, so that Discard can remove the
            // created file if adopting the descriptor fails.
            temporaryName_ = candidate;
            auto stream = BinaryStream::AdoptCreated(fd);
            if (!stream) {
                systemError = errno;
                Discard();
            }
            return stream;
        }
        systemError = errno;
        if (systemError != EEXIST) {
            return nullptr;  // not a name already taken: the folder refuses
        }
    }
    return nullptr;
}

int UploadPlace::Commit()
{
    if (temporaryName_.empty()) {
        return ENOENT;
    }
    int systemError = 0;
    switch (policy_) {
    case UploadPolicy::Off:
        return EPERM;
    case UploadPolicy::NewNames:
        systemError = RenameNoReplace(temporaryName_, name_);
        break;
    case UploadPolicy::Versions:
        systemError = KeepEarlierVersion();
        if (systemError == 0) {
            systemError = Rename(temporaryName_, name_);
        }
        break;
    case UploadPolicy::Replace:
        systemError = Rename(temporaryName_, name_);
        break;
    }
    if (systemError == 0) {
        // Cleared only on success, so after a failed commit the temporary is still there for
        // Discard to remove.
        temporaryName_.clear();
    }
    return systemError;
}

void UploadPlace::Discard()
{
    // A failed unlink is not reported; the name is forgotten either way.
    if (!temporaryName_.empty()) {
        ::unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
}

bool UploadPlace::IsTemporaryName(const std::string& name)
{
    return name.starts_with(TemporaryPrefix) && name.ends_with(TemporarySuffix);
}

std::string UploadPlace::VersionName(const std::string& name, std::time_t when, int attempt)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    char stamp[VersionTimeRoom];
    const std::size_t length = std::strftime(stamp, sizeof stamp, VersionTimeFormat, &local);
    // strftime's count leaves out the terminator; with attempt 2 the name gains "-2" after the
    // stamp.
    std::string result = name + '.' + std::string(stamp, length);
    if (attempt > 0) {
        result += '-' + std::to_string(attempt);
    }
    return result;
}

std::string UploadPlace::TemporaryName(int attempt) const
{
    // Derived from the upload's name so a leftover is recognisable, but
    // kept short enough that the suffixes still fit a file name.
    std::string result = TemporaryPrefix;
    // A name longer than LongestNameInTemporaryName is replaced by the fixed base; "a.txt" on
    // attempt 3 gives ".a.txt-3.part".
    result += name_.size() <= LongestNameInTemporaryName ? name_ : FallbackTemporaryBase;
    if (attempt > 0) {
        result += '-' + std::to_string(attempt);
    }
    return result + TemporarySuffix;
}

int UploadPlace::KeepEarlierVersion()
{
    // The time is read once, so every attempt numbers the same stamp.
    const std::time_t when = clock_();
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const int systemError = RenameNoReplace(name_, VersionName(name_, when, attempt));
        if (systemError == ENOENT) {
            return 0;  // no earlier file (any more): nothing to keep
        }
        if (systemError != EEXIST) {
            return systemError;
        }
    }
    return EEXIST;
}

int UploadPlace::RenameNoReplace(const std::string& from, const std::string& to) const
{
#if defined(__APPLE__)
    if (::renameatx_np(folder_.Get(), from.c_str(), folder_.Get(), to.c_str(), RENAME_EXCL) == 0) {
        return 0;
    }
    return errno;
#else
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(folder_.Get(), from.c_str(), folder_.Get(), to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL or ENOSYS means the flag is not supported here, so the move falls back to linking.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
#endif
    // A file system without the flag: a second link fails on an existing
    // name just as well, and the first then goes.
    if (::linkat(folder_.Get(), from.c_str(), folder_.Get(), to.c_str(), 0) != 0) {
        return errno;
    }
    ::unlinkat(folder_.Get(), from.c_str(), 0);
    return 0;
#endif
}

int UploadPlace::Rename(const std::string& from, const std::string& to) const
{
    return ::renameat(folder_.Get(), from.c_str(), folder_.Get(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace ostrel
