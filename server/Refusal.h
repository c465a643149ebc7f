#pragma once
// Why the server turns a request away: the TFTP error code and the text of
// the ERROR the client is sent.

#include <string>

namespace ostrel {

struct Refusal {
    // Over a limit: ERROR 0 with this text, which clients show as it is.
    static constexpr const char* BusyText = "Server busy, try again";
    static Refusal Busy() { return Refusal{0, BusyText}; }

    int code = 0;
    std::string text;
};

}  // namespace ostrel
