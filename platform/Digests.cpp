#include "platform/Digests.h"

#include <openssl/evp.h>

#include <array>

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
};

Digests::Digests()
    : contexts_(std::make_unique<Contexts>())
{
}

Digests::~Digests() = default;

void Digests::Add(std::string_view bytes)
{
    if (finished_ || bytes.empty()) {
        return;
    }
    Update(contexts_->sha256, bytes);
    Update(contexts_->md5, bytes);
}

void Digests::Finish()
{
    if (finished_) {
        return;
    }
    finished_ = true;
    sha256_ = FinishContext(contexts_->sha256);
    md5_ = FinishContext(contexts_->md5);
    contexts_.reset();
}

}  // namespace ostrel
