/*
 * Gives the Serve window two ways to bind a port through BindHelperClient and turns each Outcome
 * into a ServePortAccess::Result. On success the Result holds the bound socket; on failure it
 * holds -1 and a text for the user. BindWithHelper asks the helper directly and blocks the calling
 * thread. BindAsAdministrator runs BindElevated under std::async and spins a local QEventLoop
 * until the future is ready, so window events keep being delivered while pkexec waits for the
 * user. Both turn an empty address into ServeSettings::AllAddresses before binding.
 */
#include "app/HelperPortAccess.h"

#include "server/ServeSettings.h"

#include <QEventLoop>
#include <QTimer>

#include <future>

namespace ostrel {

namespace {
// How often the window's loop looks whether pkexec has been answered.
constexpr int ElevationPollMs = 50;
}  // namespace

ServePortAccess::Result HelperPortAccess::BindWithHelper(const QString& address, int port)
{
    return ResultOf(client_.Bind(NumericAddress(address), port));
}

ServePortAccess::Result HelperPortAccess::BindAsAdministrator(const QString& address, int port)
{
    // The lambda captures a copy of the client and the converted address by value, so the worker
    // thread touches none of this object's members.
    const BindHelperClient client = client_;
    auto pending = std::async(std::launch::async, [client, where = NumericAddress(address), port] {
        return client.BindElevated(where, port);
    });
    QEventLoop loop;
    QTimer look;
    look.setInterval(ElevationPollMs);
    // A future gives no Qt signal when it is ready, so the timer looks every ElevationPollMs with
    // a zero wait and quits the loop at the first ready answer.
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            loop.quit();
    });
    look.start();
    loop.exec();
    // The loop ended only once the future was ready, so get returns at once; it also rethrows
    // anything BindElevated threw.
    return ResultOf(pending.get());
}

std::string HelperPortAccess::NumericAddress(const QString& address)
{
    return address.isEmpty() ? std::string(ServeSettings::AllAddresses) : address.toStdString();
}

ServePortAccess::Result HelperPortAccess::ResultOf(const BindHelperClient::Outcome& outcome)
{
    // A bound outcome carries its socket and an empty text; any other outcome gives socket -1 with
    // the failure's text.
    if (outcome.Bound())
        return Result{outcome.socket, {}};
    return Result{-1, FailureText(outcome.failure)};
}

QString HelperPortAccess::FailureText(BindHelperClient::Failure failure)
{
    using Failure = BindHelperClient::Failure;
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::HelperMissing:
        return tr("The port helper ostrel-bind-helper is not installed beside Ostrel.");
    case Failure::LacksCapability:
        return tr("The port helper may not bind ports below 1024 either: it lacks its capability. "
                  "Reinstalling the package gives it back (setcap cap_net_bind_service=+ep on ostrel-bind-helper).");
    case Failure::Refused:
        return tr("The port helper refused the request.");
    case Failure::AddressInUse:
        return tr("Another program already uses this port on this address.");
    case Failure::NotThisComputer:
        return tr("The address is not one of this computer's.");
    case Failure::SystemError:
        return tr("The port helper could not bind the port.");
    case Failure::ElevatorMissing:
        return tr("pkexec is not installed, so the helper cannot run as administrator.");
    case Failure::ElevationCancelled:
        return tr("The administrator's password was not given.");
    case Failure::ElevationRefused:
        return tr("The system did not allow the helper to run as administrator.");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty text, as None
    // does.
    return {};
}

}  // namespace ostrel
