#pragma once
// The served folder, held open, and every file reached through it: names
// already split into parts by ServedName are opened relative to the
// folder's descriptor so that no link leads out of it (openat2 with
// RESOLVE_BENEATH where the system has it; elsewhere, part by part with
// O_NOFOLLOW, which refuses every link). Only regular files are served;
// uploads go only into folders that exist.

#include "server/FileDescriptor.h"
#include "server/Refusal.h"
#include "server/ServedName.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace ostrel {

class ServedFolder {
public:
    // Where an upload goes: the folder that holds it, the file's name in
    // that folder, and whether a file of that name is there now.
    struct UploadTarget {
        FileDescriptor folder;
        std::string name;
        bool exists = false;
    };

    // Opens `path`; 0 or the OS error number.
    int Open(const std::filesystem::path& path);
    const std::filesystem::path& Path() const { return path_; }

    // A regular file to read, opened (its descriptor), or why not.
    std::variant<FileDescriptor, Refusal> OpenForReading(const ServedName::Parts& parts) const;
    // Where an upload of that name goes, or why it may not.
    std::variant<UploadTarget, Refusal> TargetForWriting(const ServedName::Parts& parts) const;
    // Bytes free for an unprivileged writer in the folder that holds
    // `target`; nullopt when the system cannot tell.
    static std::optional<std::int64_t> FreeBytes(const UploadTarget& target);

private:
    // `relative` (parts joined by '/') opened beneath `base`; -1 with errno.
    static int OpenBeneath(int base, const std::string& relative, int flags);
    static int WalkBeneath(int base, const ServedName::Parts& parts, int flags);
    // The ERROR that tells a client why opening failed with `systemError`.
    static Refusal RefusalFor(int systemError);

    std::filesystem::path path_;
    FileDescriptor folder_;
};

}  // namespace ostrel
