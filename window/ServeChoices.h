#pragma once
// What the user set up in a Serve window: the folder, where to listen, what
// uploads may do, who may use it and how much at once. Kept between runs
// (ServeChoicesStore); turned into the server's settings at Start.

#include "server/ServeSettings.h"
#include "server/UploadPolicy.h"

#include <QString>

namespace ostrel {

struct ServeChoices {
    static constexpr int UnprivilegedPort = 6969;
    static constexpr int FirstUnprivilegedPort = 1024;
    static constexpr int LastPort = 65535;
    static constexpr int MostTransfers = 1000;

    QString folder;
    QString address;  // empty: every address, IPv4 and IPv6
    int port = ServeSettings::DefaultPort;
    UploadPolicy uploads = UploadPolicy::Off;
    QString clients;  // networks separated by commas or spaces; empty: anyone
    int maxTransfers = ServeSettings::DefaultMaxTransfers;
    int maxPerClient = ServeSettings::DefaultMaxPerClient;
    bool answerFromListeningPort = false;

    bool operator==(const ServeChoices&) const = default;
};

}  // namespace ostrel
