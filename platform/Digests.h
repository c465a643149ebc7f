#pragma once
// The SHA-256 and the MD5 of a stream of bytes, computed as the bytes pass,
// so that a file is never read a second time for them. Device vendors
// publish one or the other beside their images; both are kept.
//
// A stream longer than a chunk is hashed by the process's hashing thread
// (HashingThread), so that on a machine with a core to spare it costs the
// caller only a copy of the bytes. Each stream keeps at most one chunk of
// its own; the chunks waiting are bounded for the whole process.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/HashingThread.h"

namespace ostrel {

class Digests {
public:
    static constexpr std::size_t ChunkSize = 32 * 1024;

    Digests();
    // Loads the hashing library and its configuration now, on the calling
    // thread. Done before starting a thread that hashes and is stopped only
    // as the program ends (the I/O thread, the hashing thread): the library
    // then keeps nothing for that thread that its clean-up at exit cannot
    // reach.
    static void LoadLibrary();
    // Drops the chunks still waiting; does not wait for them.
    ~Digests();
    Digests(const Digests&) = delete;
    Digests& operator=(const Digests&) = delete;

    // Adds bytes in their order; ignored once Finish has been called.
    void Add(std::string_view bytes);
    // Ends the stream and waits until every byte is hashed; the digests are
    // then readable. Idempotent.
    void Finish();
    bool Finished() const { return finished_; }
    // Lower-case hexadecimal; empty until Finish.
    const std::string& Sha256() const { return sha256_; }
    const std::string& Md5() const { return md5_; }

private:
    struct Contexts;
    // Gives the full chunk to the hashing thread.
    void HandOver();

    // Shared with the hashing thread's jobs, which may outlive this object.
    std::shared_ptr<Contexts> contexts_;
    std::string chunk_;
    HashingThread::Ticket lastHandedOver_ = 0;
    bool finished_ = false;
    std::string sha256_;
    std::string md5_;
};

}  // namespace ostrel
