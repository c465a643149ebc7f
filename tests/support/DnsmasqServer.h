#pragma once
// dnsmasq as a TFTP server only, on loopback (see LoopbackServer), for the
// server benchmark's comparison. Started in the foreground as
//   dnsmasq --keep-in-foreground --port=0 --enable-tftp --tftp-root=DIR
//           --listen-address=ADDRESS --bind-interfaces
//           --conf-file=/dev/null --no-resolv --no-hosts --user=root
//           --pid-file= --tftp-max=MAX [EXTRA ARGUMENTS]
// --port=0 turns its DNS off and no DHCP range is given, so it answers
// nothing but TFTP; no configuration of the system's is read. dnsmasq
// serves reads only, and only on the TFTP port (69, of 127.0.0.1 alone):
// it does not start when something else holds that port.

#include "support/LoopbackServer.h"

namespace ostrel::testsupport {

class DnsmasqServer : public LoopbackServer {
public:
    static constexpr const char* DefaultBinary = "/usr/sbin/dnsmasq";
    // Its own limit of transfers at once is 50: raised, so that the
    // comparison measures the server rather than the limit.
    static constexpr int MaxTransfers = 1000;
    static constexpr int TftpPort = 69;

    explicit DnsmasqServer(Settings settings);
};

}  // namespace ostrel::testsupport
