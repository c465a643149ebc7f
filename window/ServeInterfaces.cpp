/*
 * Lists the numeric addresses of the interfaces that are up. Each carries its interface's readable
 * name and whether the interface is loopback. IPv4 addresses are then moved ahead of IPv6 ones.
 */
#include "window/ServeInterfaces.h"

#include <QNetworkInterface>

#include <algorithm>

namespace ostrel {

std::vector<ServeInterfaces::Address> ServeInterfaces::Addresses() const
{
    std::vector<Address> found;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp)) {
            continue;
        }
        const bool loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress& ip = entry.ip();
            if (ip.isLinkLocal()) {
                continue;
            }
            QHostAddress plain = ip;
            // Clearing the scope id makes toString give the bare address, with no %zone suffix.
            plain.setScopeId(QString());
            found.push_back(Address{plain.toString(), interface.humanReadableName(), loopback});
        }
    }
    // A stable partition keeps the system's order within each family. A colon in the text marks an
    // IPv6 address.
    std::stable_partition(found.begin(), found.end(),
                          [](const Address& a) { return !a.address.contains(QLatin1Char(':')); });
    return found;
}

}  // namespace ostrel
