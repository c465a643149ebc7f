#pragma once
// Where failed transfers are told: each entry goes to standard error at
// once and is appended to a log file in the scratch folder.

#include <filesystem>
#include <string>
#include <utility>

namespace ostrel::bench {

class FailureLog {
public:
    explicit FailureLog(std::filesystem::path file)
        : file_(std::move(file))
    {
    }

    void Record(const std::string& entry);
    int Count() const { return count_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path file_;
    int count_ = 0;
};

}  // namespace ostrel::bench
