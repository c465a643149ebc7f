#pragma once
// A stream of raw bytes over a local file that reports every failure to the
// call that meets it: Read tells the end of the file apart from a read
// error, Write reports whether the bytes reached the file (or, written
// behind, room reserved for them there), Close whether all of them did. A
// read-only stream reads ahead in one small chunk (a file being sent is read
// block by block, and a system call per block would cost more than the
// block); a failure then surfaces at the position where it happened, after
// the bytes before it, exactly as without the chunk.
//
// A created stream writes behind, for the same reason: written bytes wait
// in a buffer that goes to the file in one system call when it fills, but
// only into room reserved on the disk beforehand (fallocate), which also
// checks the file size limit and the quota. So a full disk or a limit still
// fails the Write whose bytes do not fit: where the room cannot be
// reserved, writes go straight through. Only a failure of the device itself
// may then surface at a later Write or at Close. The reserved room beyond
// the bytes is given back when the stream is read from or closed.

#include "platform/FolderItem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

class BinaryStream {
public:
    // Opens an existing file (read-only unless readWrite); null on failure.
    // Opening never blocks: a FIFO without a writer, or a device that waits
    // for a carrier, opens at once, and IsRegularFile() tells the caller what
    // it got before it reads.
    static std::unique_ptr<BinaryStream> Open(const FolderItem& file, bool readWrite);
    // Creates a file for writing. Without overwrite, an existing file makes
    // it fail (null), so it can claim a new name safely.
    static std::unique_ptr<BinaryStream> Create(const FolderItem& file, bool overwrite);

    // The same over a descriptor the caller has already opened (a server
    // opens its files relative to its folder, so that no link leads out):
    // the stream owns it from now on and closes it, also when it returns
    // null. Adopt reads it as Open(file, false) does; AdoptCreated writes a
    // new, empty file as Create does.
    static std::unique_ptr<BinaryStream> Adopt(int fd);
    static std::unique_ptr<BinaryStream> AdoptCreated(int fd);

    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;

    // What the file was when it was opened: an ordinary file (not a FIFO,
    // device, socket or folder), and its size in bytes then.
    bool IsRegularFile() const { return regular_; }
    std::int64_t SizeAtOpen() const { return sizeAtOpen_; }

    // Up to `count` bytes; fewer only at the end of the file or on an error.
    std::string Read(std::size_t count);
    // The same appended to `bytes` (a packet read into after its header,
    // with no copy of its own); how many were appended.
    std::size_t ReadAppending(std::string& bytes, std::size_t count);
    bool EndOfFile() const { return eof_; }
    // True once a read or write failed; LastErrorCode gives the OS error.
    bool Failed() const { return lastError_ != 0; }
    int LastErrorCode() const { return lastError_; }

    // Appends all of `bytes`; false when they could not all be written.
    bool Write(std::string_view bytes);
    // Closes the file; false when closing reported an error. Idempotent.
    bool Close();

private:
    BinaryStream(int fd, bool readAhead);
    // Notes the file's type and size, and makes reads and writes block
    // again on an ordinary file; false when the file cannot be examined.
    bool Examine();
    // Reads once from the file into `into`; the count, 0 at the end, or -1
    // with lastError_ set.
    long ReadOnce(char* into, std::size_t count);
    // Writes all of `bytes` to the file now; false with lastError_ set.
    bool WriteThrough(std::string_view bytes);
    // Whether room on the disk is reserved for `count` more bytes after the
    // waiting ones, reserving a buffer's worth when not; when that fails,
    // false, and the stream writes through from then on.
    bool ReservedFor(std::size_t count);
    // Writes the waiting bytes to the file; false with lastError_ set.
    bool FlushBehind();
    // Stops writing behind: the waiting bytes go to the file and the room
    // reserved beyond them is given back; false with lastError_ set.
    bool StopWritingBehind();

    int fd_ = -1;
    bool readAhead_ = false;
    std::unique_ptr<char[]> ahead_;
    std::size_t aheadStart_ = 0;
    std::size_t aheadEnd_ = 0;
    bool writeBehind_ = false;
    std::unique_ptr<char[]> behind_;
    std::size_t behindSize_ = 0;
    // Bytes in the file from this stream's writes, and the end of the room
    // reserved (beyond them while writing behind; the file is that long).
    std::int64_t written_ = 0;
    std::int64_t reservedEnd_ = 0;
    bool regular_ = false;
    std::int64_t sizeAtOpen_ = 0;
    bool eof_ = false;
    int lastError_ = 0;
    bool closeFailed_ = false;
};

}  // namespace ostrel
