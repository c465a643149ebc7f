#pragma once
// This computer's addresses with the names of their interfaces, for the
// Serve window's address choice and its "Devices should use:" list. The
// system's list (QNetworkInterface) by default; tests supply their own by
// overriding Addresses. Link-local IPv6 addresses are left out: a device
// could use one only with the interface's zone, which it cannot be told.

#include <QString>

#include <vector>

namespace ostrel {

class ServeInterfaces {
public:
    struct Address {
        QString address;  // numeric
        QString interfaceName;
        bool loopback = false;

        bool operator==(const Address&) const = default;
    };

    virtual ~ServeInterfaces() = default;
    // The addresses of the interfaces that are up, IPv4 first.
    virtual std::vector<Address> Addresses() const;
};

}  // namespace ostrel
