#pragma once
// Where a receiving transfer puts its file, when the one who started it
// decides that instead of the transfer's file path: a server keeps its
// files beneath its folder by opening them relative to it, and decides at
// completion what happens to an earlier file of the name. The transfer
// still receives into a temporary file and has it take the target's place
// only on success; without a place it does both by path, beside its file.

#include "platform/BinaryStream.h"

#include <memory>

namespace ostrel {

class TFTP_FilePlace {
public:
    virtual ~TFTP_FilePlace() = default;
    // A new, empty temporary file to receive into; null with the OS error
    // number in `systemError` when none could be made.
    virtual std::unique_ptr<BinaryStream> CreateTemporary(int& systemError) = 0;
    // The temporary file, complete and closed, takes the target's place:
    // 0, or the OS error number (the temporary file is then still there
    // for Discard).
    virtual int Commit() = 0;
    // The temporary file goes: a failed or abandoned receive leaves nothing.
    virtual void Discard() = 0;
};

}  // namespace ostrel
