#pragma once
// The SHA-256 and the MD5 of a stream of bytes, computed as the bytes pass,
// so that a file is never read a second time for them. Device vendors
// publish one or the other beside their images; both are kept.

#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

class Digests {
public:
    Digests();
    ~Digests();
    Digests(const Digests&) = delete;
    Digests& operator=(const Digests&) = delete;

    // Adds bytes in their order; ignored once Finish has been called.
    void Add(std::string_view bytes);
    // Ends the stream; the digests are then readable. Idempotent.
    void Finish();
    bool Finished() const { return finished_; }
    // Lower-case hexadecimal; empty until Finish.
    const std::string& Sha256() const { return sha256_; }
    const std::string& Md5() const { return md5_; }

private:
    struct Contexts;
    std::unique_ptr<Contexts> contexts_;
    bool finished_ = false;
    std::string sha256_;
    std::string md5_;
};

}  // namespace ostrel
