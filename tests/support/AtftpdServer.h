#pragma once
// A real atftpd on IPv4 loopback (see LoopbackServer), for what tftpd-hpa
// does not grant: windowsize. Started in the foreground as
//   atftpd --daemon --no-fork --bind-address 127.0.0.1 --port PORT
//          --user root.root --logfile - --no-multicast DIR [EXTRA ARGUMENTS]
// from the copy the build unpacks from Debian's package (atftpd conflicts
// with tftpd-hpa, so it is never installed).

#include "support/LoopbackServer.h"

namespace ostrel::testsupport {

class AtftpdServer : public LoopbackServer {
public:
    // The build's copy (target ostrel_atftpd).
    static const char* const DefaultBinary;

    // A fresh temporary folder served on 127.0.0.1.
    AtftpdServer();
    explicit AtftpdServer(Settings settings);
};

}  // namespace ostrel::testsupport
