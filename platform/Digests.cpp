/*
 * Computes the SHA-256 and the MD5 together through OpenSSL EVP contexts, held in a Contexts
 * object shared with the hashing thread. Add fills the object's own chunk, and each full chunk is
 * posted as a job that updates both contexts unless the owner has since been destroyed. Finish
 * waits for the last posted job, hashes the partial chunk on the caller's thread, and turns both
 * contexts into hex strings.
 */
#include "platform/Digests.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <atomic>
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
    // A context that cannot start is dropped (null), so its digest ends empty.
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
        // Each byte gives two digits, high nibble first: 0xa7 gives indexes 10 and 7, so "a7".
        hex.push_back(HexDigits[digest[i] >> HighNibbleShift]);
        hex.push_back(HexDigits[digest[i] & NibbleMask]);
    }
    return hex;
}

void Update(Context& context, std::string_view bytes)
{
    // A failed update drops the context, so that its digest ends empty and not wrong.
    if (context && EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1) {
        context.reset();
    }
}

}  // namespace

struct Digests::Contexts {
    Context sha256 = StartContext(EVP_sha256());
    Context md5 = StartContext(EVP_md5());
    // Set when the stream's owner is gone: its waiting chunks are skipped.
    std::atomic<bool> dropped = false;

    void Add(std::string_view bytes)
    {
        Update(sha256, bytes);
        Update(md5, bytes);
    }
};

namespace {

// The hashing thread, started after the library is loaded: it is then
// stopped, as the program ends, before the library's own clean-up.
HashingThread& Hasher()
{
    // A function-local static: only the first call runs LoadLibrary, before Instance constructs
    // the thread.
    static const bool loaded = (Digests::LoadLibrary(), true);
    (void)loaded;
    return HashingThread::Instance();
}

}  // namespace

void Digests::LoadLibrary()
{
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
}

Digests::Digests()
    : contexts_(std::make_shared<Contexts>())
{
}

Digests::~Digests()
{
    if (contexts_) {
        contexts_->dropped = true;
    }
}

void Digests::Add(std::string_view bytes)
{
    while (!finished_ && !bytes.empty()) {
        if (chunk_.capacity() < ChunkSize) {
            chunk_.reserve(ChunkSize);  // once per chunk, never grown
        }
        // With 30000 bytes waiting and 5000 added, 2768 fill the chunk, which is handed over, and
        // the other 2232 start the next one.
        const std::size_t taken = std::min(bytes.size(), ChunkSize - chunk_.size());
        chunk_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (chunk_.size() == ChunkSize) {
            HandOver();
        }
    }
}

void Digests::HandOver()
{
    // The job owns the chunk, and chunk_ is left empty for the next one; its copy of contexts_
    // keeps the contexts alive after this object is gone.
    lastHandedOver_ = Hasher().Post([contexts = contexts_, chunk = std::exchange(chunk_, std::string())] {
        if (!contexts->dropped) {
            contexts->Add(chunk);
        }
    });
}

void Digests::Finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    // Jobs run in the order they were posted, so once the last ticket is done, every earlier chunk
    // has been added before the partial one below.
    if (lastHandedOver_ != 0) {
        Hasher().WaitFor(lastHandedOver_);
    }
    contexts_->Add(chunk_);
    chunk_ = std::string();
    sha256_ = FinishContext(contexts_->sha256);
    md5_ = FinishContext(contexts_->md5);
    // The destructor sees null here and has nothing to mark as dropped.
    contexts_.reset();
}

}  // namespace ostrel
