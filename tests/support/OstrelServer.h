#pragma once
// Ostrel's own server, the built program run as
//   ostrel serve DIR --address ADDRESS --port PORT [EXTRA ARGUMENTS]
// on loopback (see LoopbackServer); Settings::binary names the program.

#include "support/LoopbackServer.h"

namespace ostrel::testsupport {

class OstrelServer : public LoopbackServer {
public:
    explicit OstrelServer(Settings settings);
};

}  // namespace ostrel::testsupport
