#pragma once
// A real tftpd-hpa on loopback (see LoopbackServer), started as
//   in.tftpd -L -s DIR -c -u root -a ADDRESS:PORT [EXTRA ARGUMENTS]

#include "support/LoopbackServer.h"

#include <string>

namespace ostrel::testsupport {

class TftpdServer : public LoopbackServer {
public:
    static constexpr const char* DefaultBinary = "/usr/sbin/in.tftpd";

    // A fresh temporary folder served on loopbackAddress ("127.0.0.1" or "::1").
    explicit TftpdServer(std::string loopbackAddress = IPv4Loopback);
    // Extra arguments, for example {"-T", "20000"}: retransmit after 20 ms.
    explicit TftpdServer(Settings settings);
};

}  // namespace ostrel::testsupport
