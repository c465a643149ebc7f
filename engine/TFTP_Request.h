#pragma once
// A read or write request as a server receives it, read strictly: the
// opcode, the file name and the mode, each field ending in its zero byte,
// and what follows the mode (option fields, RFC 2347, or anything else a
// client appends) kept as it came for the option grant to read. A request
// that breaks the layout is nothing to act on.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

class TFTP_Request {
public:
    static constexpr int ReadOpcode = 1;
    static constexpr int WriteOpcode = 2;
    // Larger requests than any client sends: a name of a few hundred bytes
    // and a handful of options fit many times over.
    static constexpr std::size_t LongestRequest = 1024;

    // The request in `packet`, or nullopt when it is not one: another
    // opcode, an empty name, a missing zero byte, a mode that is not text
    // ("netascii", "octet" or "mail", in any case), or more than
    // LongestRequest bytes.
    static std::optional<TFTP_Request> Parse(std::string_view packet);

    bool IsRead() const { return opcode_ == ReadOpcode; }
    int Opcode() const { return opcode_; }
    // The name as the client sent it: bytes, unchecked against any folder.
    const std::string& FileName() const { return fileName_; }
    // The mode in lower case.
    const std::string& Mode() const { return mode_; }
    bool IsTextMode() const { return mode_ == "netascii"; }
    // The fields after the mode, as received.
    const std::string& OptionFields() const { return optionFields_; }

private:
    int opcode_ = 0;
    std::string fileName_;
    std::string mode_;
    std::string optionFields_;
};

}  // namespace ostrel
