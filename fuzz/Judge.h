#pragma once
// What every oracle of the fuzz targets shares: the step being judged, named
// for the message, and the end of the process at the first broken rule, so
// that libFuzzer keeps the input.

#include <functional>
#include <string>

namespace ostrel::fuzz {

class Judge {
public:
    virtual ~Judge() = default;

    // Names the step being judged, for the message if a rule breaks.
    void SetContext(std::function<std::string()> describe) { describe_ = std::move(describe); }

protected:
    [[noreturn]] void Broken(const std::string& rule) const;
    void Require(bool holds, const std::string& rule) const
    {
        if (!holds) {
            Broken(rule);
        }
    }

private:
    std::function<std::string()> describe_;
};

}  // namespace ostrel::fuzz
