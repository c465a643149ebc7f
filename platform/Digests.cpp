#include "platform/Digests.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <utility>

namespace ostrel {

namespace {

constexpr const char* HexDigits = "0123456789abcdef";
constexpr unsigned HighNibbleShift = 4;
constexpr unsigned NibbleMask = 0x0f;

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

Context StartContext(const EVP_MD* algorithm)
{
    Context context(EVP_MD_CTX_new());
    if (context && EVP_DigestInit_ex(context.get(), algorithm, nullptr) != 1) {
        context.reset();
    }
    return context;
}

// The digest in hexadecimal; empty when the library failed, so that no
// wrong value is ever shown.
std::string FinishContext(Context& context)
{
    if (!context) {
        return {};
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        return {};
    }
    std::string hex;
    hex.reserve(static_cast<std::size_t>(length) * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(HexDigits[digest[i] >> HighNibbleShift]);
        hex.push_back(HexDigits[digest[i] & NibbleMask]);
    }
    return hex;
}

void Update(Context& context, std::string_view bytes)
{
    if (context && EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) {
        context.reset();
    }
}

}  // namespace

struct Digests::Contexts {
    Context sha256 = StartContext(EVP_sha256());
    Context md5 = StartContext(EVP_md5());

    void Add(std::string_view bytes)
    {
        Update(sha256, bytes);
        Update(md5, bytes);
    }
};

void Digests::LoadLibrary()
{
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
}

Digests::Digests()
    : contexts_(std::make_unique<Contexts>())
{
}

Digests::~Digests()
{
    StopThread(true);
}

void Digests::Add(std::string_view bytes)
{
    if (finished_ || bytes.empty()) {
        return;
    }
    chunk_.append(bytes);
    if (chunk_.size() >= ChunkSize) {
        HandOver(std::exchange(chunk_, std::string()));
    }
}

void Digests::HandOver(std::string chunk)
{
    std::unique_lock lock(mutex_);
    if (!hasher_.joinable()) {
        hasher_ = std::thread([this] { HashWaitingChunks(); });
    }
    changed_.wait(lock, [this] { return waiting_.size() < MostChunksWaiting; });
    waiting_.push_back(std::move(chunk));
    changed_.notify_all();
}

void Digests::HashWaitingChunks()
{
    for (;;) {
        std::string chunk;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !waiting_.empty() || ending_; });
            if (waiting_.empty()) {
                return;  // the stream has ended and every chunk is hashed
            }
            chunk = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
        }
        // Only this thread touches the contexts until it has been joined.
        contexts_->Add(chunk);
    }
}

void Digests::StopThread(bool dropWaiting)
{
    {
        std::lock_guard lock(mutex_);
        if (dropWaiting) {
            waiting_.clear();
        }
        ending_ = true;
        changed_.notify_all();
    }
    if (hasher_.joinable()) {
        hasher_.join();
    }
}

void Digests::Finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    StopThread(false);
    contexts_->Add(chunk_);
    chunk_.clear();
    sha256_ = FinishContext(contexts_->sha256);
    md5_ = FinishContext(contexts_->md5);
    contexts_.reset();
}

}  // namespace ostrel
