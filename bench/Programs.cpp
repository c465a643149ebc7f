/*
 * Lets options replace the paths of the helper programs, and checks that the client programs and
 * the built program can be executed.
 */
#include "bench/Programs.h"

#include "bench/Kit.h"

#include <unistd.h>

#include <utility>

namespace ostrel::bench {

bool Programs::Take(const std::string& option, const std::string& value)
{
    // Option names must match exactly: "--tftp" sets tftp, while "--tftpd" sets only tftpd.
    const std::pair<const char*, std::string*> named[] = {{"--ostrel", &ostrel}, {"--tftp", &tftp},
                                                          {"--atftp", &atftp},   {"--tftpd", &tftpd},
                                                          {"--atftpd", &atftpd}, {"--dnsmasq", &dnsmasq}};
    for (const auto& [name, program] : named) {
        if (option == name) {
            *program = value;
            return true;
        }
    }
    return false;
}

void Programs::RequireClients() const
{
    for (const std::string* program : {&tftp, &atftp, &ostrel}) {
        // Only the two clients and the built program are checked; the servers and dnsmasq are not.
        if (::access(program->c_str(), X_OK) != 0) {
            throw BenchError(*program + " is missing: install tftp-hpa and atftp, and build ostrel");
        }
    }
}

}  // namespace ostrel::bench
