#pragma once
// The Serve window's ways to a port below 1024 as installed: the port
// helper as this user, or once through pkexec. pkexec waits for the user
// to answer the administrator's dialog, so it runs on a thread of its own
// while the window's event loop goes on.

#include "platform/real/BindHelperClient.h"
#include "window/ServePortAccess.h"

namespace ostrel {

class HelperPortAccess final : public ServePortAccess {
    Q_DECLARE_TR_FUNCTIONS(ostrel::HelperPortAccess)

public:
    Result BindWithHelper(const QString& address, int port) override;
    Result BindAsAdministrator(const QString& address, int port) override;

    // What a failure means, in the user's words.
    static QString FailureText(BindHelperClient::Failure failure);

private:
    static Result ResultOf(const BindHelperClient::Outcome& outcome);
    static std::string NumericAddress(const QString& address);

    BindHelperClient client_;
};

}  // namespace ostrel
