#pragma once
// The SHA-256 and the MD5 of a stream of bytes, computed as the bytes pass,
// so that a file is never read a second time for them. Device vendors
// publish one or the other beside their images; both are kept.
//
// The hashing runs on a thread of its own once the stream is longer than a
// chunk, so that on a machine with a core to spare it costs the caller only
// a copy of the bytes. At most MostChunksWaiting chunks wait for it: a
// caller that outruns it waits, so memory stays flat whatever the size.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace ostrel {

class Digests {
public:
    static constexpr std::size_t ChunkSize = 256 * 1024;
    static constexpr std::size_t MostChunksWaiting = 16;

    Digests();
    // Loads the hashing library and its configuration now, on the calling
    // thread. Done before starting a thread that hashes and is stopped only
    // as the program ends (the I/O thread): the library then keeps nothing
    // for that thread that its clean-up at exit cannot reach.
    static void LoadLibrary();
    // Drops what is still waiting and stops the thread.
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
    // Gives a full chunk to the thread (started with the first one).
    void HandOver(std::string chunk);
    // The thread: hashes the chunks in order until the stream ends.
    void HashWaitingChunks();
    void StopThread(bool dropWaiting);

    std::unique_ptr<Contexts> contexts_;
    std::string chunk_;
    bool finished_ = false;
    std::string sha256_;
    std::string md5_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    bool ending_ = false;
    std::thread hasher_;
};

}  // namespace ostrel
