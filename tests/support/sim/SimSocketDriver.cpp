/*
 * Ties one simulated socket to the world. Construction registers it under an id, and Bind claims a
 * port from the world and starts a new binding. Send logs the datagram through the world and
 * schedules a send-complete event. Each event from the world carries the binding it was made for
 * and finds the socket again by id, so a closed, rebound or destroyed socket ignores it. Received
 * datagrams wait in a queue until Receive pops them.
 */
#include "support/sim/SimSocketDriver.h"

#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace ostrel::sim {

SimSocketDriver::SimSocketDriver(SimWorld::Impl& world, SocketEvents events)
    : world_(&world)
    , events_(std::move(events))
{
    id_ = world_->AddSocket(this);
}

SimSocketDriver::~SimSocketDriver()
{
    // Closing before removal releases the port, so the world keeps no port owned by an id that is
    // gone.
    Close();
    if (world_ != nullptr) {
        world_->RemoveSocket(id_);
    }
}

int SimSocketDriver::Bind(int port, const std::string& /*familyHint*/)
{
    if (world_ == nullptr) {
        return ENETDOWN;
    }
    // Rebinding first releases any current port and drops queued datagrams; the incremented
    // binding_ then makes events made for the old binding stale. A failed bind leaves the socket
    // unbound.
    Close();
    const int error = world_->BindPort(id_, port);
    if (error != 0) {
        return error;
    }
    bound_ = true;
    port_ = port;
    ++binding_;
    return 0;
}

int SimSocketDriver::BindAt(const std::string& localAddress, int port)
{
    if (localAddress == SimWorld::LocalAddressV4 || localAddress == SimWorld::LocalAddressV6) {
        return Bind(port, localAddress);
    }
    // Any other address goes to the base driver's BindAt.
    return SocketDriver::BindAt(localAddress, port);
}

int SimSocketDriver::Adopt(int fd)
{
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // errno is read right after getsockname, before close can change it.
    const int error = ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0 ? 0 : errno;
    ::close(fd);
    if (error != 0) {
        return error;
    }
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&bound);
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&bound);
    return Bind(ntohs(bound.ss_family == AF_INET6 ? v6->sin6_port : v4->sin_port), {});
}

void SimSocketDriver::Send(const Datagram& datagram)
{
    // A socket that is not bound has nowhere to send from.
    if (!bound_ || world_ == nullptr) {
        return;
    }
    world_->SendFromLocal(port_, datagram);
    // The event captures the world, id and binding rather than this, so it finds the socket again
    // or finds nothing. It is due now and runs after whatever is already queued for now.
    SimWorld::Impl* world = world_;
    const int id = id_;
    const std::uint64_t binding = binding_;
    world->Schedule(world->world.Now(), [world, id, binding] {
        if (SimSocketDriver* socket = world->FindSocket(id)) {
            socket->RaiseSendComplete(binding);
        }
    });
}

std::optional<Datagram> SimSocketDriver::Receive()
{
    if (received_.empty()) {
        return std::nullopt;
    }
    Datagram next = std::move(received_.front());
    received_.pop_front();
    return next;
}

void SimSocketDriver::Close()
{
    if (!bound_) {
        return;
    }
    bound_ = false;
    received_.clear();
    if (world_ != nullptr) {
        world_->ReleasePort(port_);
    }
}

void SimSocketDriver::Deliver(std::uint64_t binding, Datagram datagram)
{
    if (!Current(binding)) {
        return;
    }
    received_.push_back(std::move(datagram));
    // The handler may close or destroy this socket: call a copy.
    const std::function<void()> notify = events_.dataAvailable;
    if (notify) {
        notify();
    }
}

void SimSocketDriver::RaiseError(std::uint64_t binding, int code)
{
    if (!Current(binding)) {
        return;
    }
    const std::function<void(int)> notify = events_.error;
    if (notify) {
        notify(code);
    }
}

void SimSocketDriver::RaiseUnreachable(std::uint64_t binding, const std::string& address, int port)
{
    if (!Current(binding)) {
        return;
    }
    const auto notify = events_.unreachable;
    if (notify) {
        notify(address, port);
    }
}

void SimSocketDriver::RaiseSendComplete(std::uint64_t binding)
{
    if (!Current(binding)) {
        return;
    }
    const std::function<void()> notify = events_.sendComplete;
    if (notify) {
        notify();
    }
}

}  // namespace ostrel::sim
