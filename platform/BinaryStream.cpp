#include "platform/BinaryStream.h"

#include "platform/ProcessSignals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {

namespace {

// Permissions of a new file before the user's umask applies.
constexpr mode_t NewFileMode = 0666;
// Reads grow their buffer by at most this much at a time, so that a huge
// count does not allocate memory the file cannot fill.
constexpr std::size_t ReadChunk = 64 * 1024;
// What a read-only stream reads ahead: sixteen TFTP blocks, a fixed amount
// whatever the file's size.
constexpr std::size_t ReadAheadSize = 8 * 1024;
// What a created stream gathers before it writes: 128 TFTP blocks of 512
// bytes in one system call instead of 128.
constexpr std::size_t WriteBehindSize = 64 * 1024;

int OpenFile(const FolderItem& file, int flags)
{
    ProcessSignals::IgnoreFatalWriteSignals();
    int fd;
    do {
        fd = ::open(file.Path().c_str(), flags | O_CLOEXEC, NewFileMode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::unique_ptr<BinaryStream> BinaryStream::Open(const FolderItem& file, bool readWrite)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, on the thread
    // that asked, for as long as none comes.
    const int fd = OpenFile(file, (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    // Reading ahead would move the file position past what a later write
    // expects, so only a read-only stream does it.
    std::unique_ptr<BinaryStream> stream(new BinaryStream(fd, !readWrite));
    return stream->Examine() ? std::move(stream) : nullptr;
}

std::unique_ptr<BinaryStream> BinaryStream::Adopt(int fd)
{
    if (fd < 0) {
        return nullptr;
    }
    ProcessSignals::IgnoreFatalWriteSignals();
    std::unique_ptr<BinaryStream> stream(new BinaryStream(fd, true));
    return stream->Examine() ? std::move(stream) : nullptr;
}

std::unique_ptr<BinaryStream> BinaryStream::Create(const FolderItem& file, bool overwrite)
{
    return AdoptCreated(OpenFile(file, O_RDWR | O_CREAT | (overwrite ? O_TRUNC : O_EXCL)));
}

std::unique_ptr<BinaryStream> BinaryStream::AdoptCreated(int fd)
{
    if (fd < 0) {
        return nullptr;
    }
    ProcessSignals::IgnoreFatalWriteSignals();
    std::unique_ptr<BinaryStream> stream(new BinaryStream(fd, false));
    if (!stream->Examine()) {
        return nullptr;
    }
    // A new or emptied file is written from its start on; room can be
    // reserved only on an ordinary one.
    stream->writeBehind_ = stream->regular_;
    return stream;
}

bool BinaryStream::Examine()
{
    struct stat status { };
    if (::fstat(fd_, &status) != 0) {
        return false;
    }
    regular_ = S_ISREG(status.st_mode);
    sizeAtOpen_ = regular_ ? static_cast<std::int64_t>(status.st_size) : 0;
    if (regular_) {
        const int flags = ::fcntl(fd_, F_GETFL);
        return flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }
    return true;
}

BinaryStream::BinaryStream(int fd, bool readAhead)
    : fd_(fd)
    , readAhead_(readAhead)
{
}

BinaryStream::~BinaryStream()
{
    Close();
}

std::string BinaryStream::Read(std::size_t count)
{
    std::string bytes;
    ReadAppending(bytes, count);
    return bytes;
}

std::size_t BinaryStream::ReadAppending(std::string& bytes, std::size_t count)
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return 0;
    }
    // The bytes read must be the ones written, and the end of the file the
    // end of them.
    if (!StopWritingBehind()) {
        return 0;
    }
    const std::size_t start = bytes.size();
    std::size_t got = 0;
    while (got < count) {
        const std::size_t wanted = count - got;
        if (aheadStart_ < aheadEnd_) {
            const std::size_t taken = std::min(wanted, aheadEnd_ - aheadStart_);
            bytes.append(ahead_.get() + aheadStart_, taken);
            aheadStart_ += taken;
            got += taken;
            continue;
        }
        long n;
        if (readAhead_ && wanted < ReadAheadSize) {
            if (!ahead_) {
                ahead_ = std::make_unique<char[]>(ReadAheadSize);
            }
            n = ReadOnce(ahead_.get(), ReadAheadSize);
            aheadStart_ = 0;
            aheadEnd_ = n > 0 ? static_cast<std::size_t>(n) : 0;
        } else {
            if (bytes.size() == start + got) {
                bytes.resize(start + got + std::min(wanted, ReadChunk));
            }
            n = ReadOnce(bytes.data() + start + got, bytes.size() - start - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            }
            bytes.resize(start + got);
        }
        if (n == 0) {
            eof_ = true;
        }
        if (n <= 0) {
            break;
        }
    }
    return got;
}

long BinaryStream::ReadOnce(char* into, std::size_t count)
{
    for (;;) {
        const ssize_t n = ::read(fd_, into, count);
        if (n >= 0) {
            return static_cast<long>(n);
        }
        if (errno != EINTR) {
            lastError_ = errno;
            return -1;
        }
    }
}

bool BinaryStream::Write(std::string_view bytes)
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return false;
    }
    if (!writeBehind_ || bytes.size() > WriteBehindSize) {
        return FlushBehind() && WriteThrough(bytes);
    }
    if (behindSize_ + bytes.size() > WriteBehindSize && !FlushBehind()) {
        return false;
    }
    if (!ReservedFor(bytes.size())) {
        return FlushBehind() && WriteThrough(bytes);
    }
    if (!behind_) {
        behind_ = std::make_unique<char[]>(WriteBehindSize);
    }
    std::memcpy(behind_.get() + behindSize_, bytes.data(), bytes.size());
    behindSize_ += bytes.size();
    return behindSize_ < WriteBehindSize || FlushBehind();
}

bool BinaryStream::ReservedFor(std::size_t count)
{
    const std::int64_t from = written_ + static_cast<std::int64_t>(behindSize_);
    if (from + static_cast<std::int64_t>(count) <= reservedEnd_) {
        return true;
    }
#ifdef __linux__
    constexpr auto length = static_cast<off_t>(WriteBehindSize);
    int result;
    do {
        result = ::fallocate(fd_, 0, static_cast<off_t>(from), length);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        reservedEnd_ = from + length;
        return true;
    }
#endif
    // No room, a limit, or a file system that cannot reserve: from here on
    // every Write meets its own failure. The room reserved so far is given
    // back at Close.
    writeBehind_ = false;
    return false;
}

bool BinaryStream::FlushBehind()
{
    if (behindSize_ == 0) {
        return true;
    }
    const std::size_t waiting = behindSize_;
    behindSize_ = 0;
    return WriteThrough(std::string_view(behind_.get(), waiting));
}

bool BinaryStream::StopWritingBehind()
{
    writeBehind_ = false;
    if (!FlushBehind()) {
        return false;
    }
    if (reservedEnd_ <= written_) {
        return true;
    }
    int result;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(written_));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        lastError_ = errno;
        return false;
    }
    reservedEnd_ = written_;
    return true;
}

bool BinaryStream::WriteThrough(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            written_ += n;
        } else if (n == 0) {
            // No progress and no error: the device takes nothing more.
            lastError_ = EIO;
            return false;
        } else if (errno != EINTR) {
            lastError_ = errno;
            return false;
        }
    }
    return true;
}

bool BinaryStream::Close()
{
    if (fd_ < 0) {
        return !closeFailed_;
    }
    if (!StopWritingBehind()) {
        closeFailed_ = true;
    }
    // Not retried on EINTR: the descriptor is released either way on Linux,
    // and a retry could close one that another part of the program just got.
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0 && errno != EINTR) {
        lastError_ = errno;
        closeFailed_ = true;
    }
    return !closeFailed_;
}

}  // namespace ostrel
