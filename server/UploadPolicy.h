#pragma once
// What a write request may do in the served folder. Off until the user
// chooses otherwise.

namespace ostrel {

enum class UploadPolicy {
    Off,       // every write request is refused (ERROR 2)
    NewNames,  // only names not in the folder (ERROR 6 for one that is)
    Versions,  // an earlier file is kept under its name and the upload's time
    Replace,   // an earlier file is replaced
};

}  // namespace ostrel
