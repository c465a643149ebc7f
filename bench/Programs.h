#pragma once
// The programs a benchmark runs besides itself, each replaced by its
// option: --ostrel (the built ostrel), --tftp, --atftp, --tftpd, --atftpd
// (empty: the build's copy) and --dnsmasq.

#include <string>

namespace ostrel::bench {

struct Programs {
    std::string ostrel = OSTREL_PROGRAM;
    std::string tftp = "/usr/bin/tftp";
    std::string atftp = "/usr/bin/atftp";
    std::string tftpd = "/usr/sbin/in.tftpd";
    std::string atftpd;
    std::string dnsmasq = "/usr/sbin/dnsmasq";

    // Takes `value` when `option` names one of them.
    bool Take(const std::string& option, const std::string& value);
    // Throws BenchError unless the clients and ostrel can run.
    void RequireClients() const;
};

}  // namespace ostrel::bench
