#pragma once
// The ways to a port below 1024 when the system refuses it to Ostrel: the
// helper installed with Ostrel (ostrel-bind-helper, which holds only the
// privilege to bind such a port), or the helper run once as administrator
// through pkexec. Each gives an already-bound UDP socket, or says in plain
// words why it could not. Ostrel itself never runs as administrator and
// never changes a system setting.
//
// This base offers neither way ("not available"); the application gives
// the Serve window one that does, and tests a fake.

#include <QCoreApplication>
#include <QString>

namespace ostrel {

class ServePortAccess {
    Q_DECLARE_TR_FUNCTIONS(ostrel::ServePortAccess)

public:
    struct Result {
        int descriptor = -1;  // the bound socket, now the caller's; -1 when none
        QString failure;      // why not, when none
    };

    virtual ~ServePortAccess() = default;
    // `address` is numeric; empty for every address.
    virtual Result BindWithHelper(const QString& address, int port);
    virtual Result BindAsAdministrator(const QString& address, int port);
};

}  // namespace ostrel
