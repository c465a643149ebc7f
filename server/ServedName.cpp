/*
 * Checks and splits a requested name before anything is opened. Resolve checks length and control
 * bytes on the raw text, strips leading separators, refuses a drive letter, then splits on '/' and
 * '\' and keeps only real names. Joined rebuilds the name with '/' only, so "\a\\b" and "/a//./b"
 * both become "a/b".
 */
#include "server/ServedName.h"

#include "engine/TFTP_Base.h"

namespace ostrel {

namespace {
constexpr const char* TooLongText = "File name too long";
constexpr const char* NotInFolderText = "Access violation: the name leads outside the served folder";
constexpr const char* ControlText = "Access violation: the name holds a control character";
constexpr const char* NoFileText = "Access violation: the name names no file";
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

Refusal AccessViolation(const char* text)
{
    return Refusal{TFTP_Base::ErrorAccessViolation, text};
}
}  // namespace

std::variant<ServedName::Parts, Refusal> ServedName::Resolve(std::string_view requested)
{
    // Measured on the name as sent, leading separators included.
    if (requested.size() > LongestName) {
        return AccessViolation(TooLongText);
    }
    if (HasControlByte(requested)) {
        return AccessViolation(ControlText);
    }
    while (!requested.empty() && IsSeparator(requested.front())) {
        requested.remove_prefix(1);
    }
    // Checked after stripping, so "/C:x" and "\C:x" are refused as well.
    if (StartsWithDriveLetter(requested)) {
        return AccessViolation(NotInFolderText);
    }
    Parts parts;
    std::size_t start = 0;
    // The "<=" lets the text after the last separator be read even when it is empty. For example,
    // "boot/" yields "boot" and then an empty part, which is skipped.
    while (start <= requested.size()) {
        std::size_t end = start;
        while (end < requested.size() && !IsSeparator(requested[end])) {
            ++end;
        }
        const std::string_view part = requested.substr(start, end - start);
        // Refused wherever it appears, even in "a/../a", which would end inside the folder.
        if (part == "..") {
            return AccessViolation(NotInFolderText);
        }
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    // Reached by names such as "/", "." or "./".
    if (parts.empty()) {
        return AccessViolation(NoFileText);
    }
    return parts;
}

std::string ServedName::Joined(const Parts& parts)
{
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) {
            joined += '/';
        }
        joined += part;
    }
    return joined;
}

bool ServedName::HasControlByte(std::string_view name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Refuses bytes 0x00 to 0x1F (NUL included) and 0x7F. Bytes from 0x80 up, as in UTF-8
        // names, pass.
        if (byte < FirstPrintable || byte == Delete) {
            return true;
        }
    }
    return false;
}

bool ServedName::StartsWithDriveLetter(std::string_view name)
{
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return name.size() >= 2 && isLetter(name[0]) && name[1] == ':';
}

}  // namespace ostrel
