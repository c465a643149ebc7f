#pragma once
// Where one upload is received: a hidden temporary file in the folder that
// will hold it, opened relative to that folder, which takes the upload's
// name only when the last block is in. What happens then to an earlier
// file of the name is the policy's: with NewNames the name must still be
// free (a file that appeared meanwhile wins); with Versions an earlier file
// is first renamed NAME.YYYY-MM-DDTHH-MM-SS (local time of the upload's
// completion, with -1, -2... when that name is taken); with Replace it is
// replaced. A failed or abandoned upload leaves nothing behind.

#include "engine/TFTP_FilePlace.h"
#include "server/FileDescriptor.h"
#include "server/UploadPolicy.h"

#include <ctime>
#include <functional>
#include <string>

namespace ostrel {

class UploadPlace final : public TFTP_FilePlace {
public:
    using WallClock = std::function<std::time_t()>;

    UploadPlace(FileDescriptor folder, std::string name, UploadPolicy policy, WallClock clock);
    ~UploadPlace() override;

    std::unique_ptr<BinaryStream> CreateTemporary(int& systemError) override;
    int Commit() override;
    void Discard() override;

    // Whether `name` (a last part) has the form of an upload's temporary
    // file: the server's own, never read or written by a client, so that
    // no client can take or replace another's upload before it completes.
    static bool IsTemporaryName(const std::string& name);
    // The name an earlier file is kept under, for the time `when` and the
    // attempt (0: without a number).
    static std::string VersionName(const std::string& name, std::time_t when, int attempt);

private:
    static constexpr int MaxNameAttempts = 100;
    static constexpr std::size_t LongestNameInTemporaryName = 200;

    std::string TemporaryName(int attempt) const;
    // Keeps the file now called name_ under a version name: 0, or the OS
    // error number.
    int KeepEarlierVersion();
    // Renames within the folder, failing with EEXIST when `to` exists.
    int RenameNoReplace(const std::string& from, const std::string& to) const;
    int Rename(const std::string& from, const std::string& to) const;

    FileDescriptor folder_;
    std::string name_;
    UploadPolicy policy_;
    WallClock clock_;
    std::string temporaryName_;  // empty while there is none
};

}  // namespace ostrel
