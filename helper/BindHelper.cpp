// ostrel-bind-helper ADDRESS PORT
//
// Binds one UDP socket to a port below 1024 on one of this computer's
// addresses and hands it to the program that started it, which gave it a
// Unix socket as its standard input; then exits. Installed with the
// cap_net_bind_service file capability alone, so that Ostrel can listen on
// port 69 without running as root. It trusts nothing it is given: the
// request is checked strictly, the environment cleared, every other
// capability dropped, nothing executed, nothing written but the answer.
// The answer (BindAnswer) is also the exit status.

#include "helper/BindRequest.h"
#include "helper/LocalAddresses.h"
#include "helper/Privileges.h"
#include "platform/BindAnswer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using ostrel::BindAnswer;

// Where the answer goes: the Unix socket given as standard input.
constexpr int AnswerChannel = STDIN_FILENO;

bool IsUnixSocket(int fd)
{
    struct stat status { };
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

BindAnswer AnswerFor(int systemError)
{
    switch (systemError) {
    case EACCES:
    case EPERM:
        return BindAnswer::NoPermission;
    case EADDRINUSE:
        return BindAnswer::InUse;
    case EADDRNOTAVAIL:
        return BindAnswer::NotLocal;
    default:
        return BindAnswer::Failed;
    }
}

// The bound socket, or -1 and why in `answer`.
int BindSocket(const ostrel::BindRequest& request, BindAnswer& answer)
{
    const int fd = ::socket(request.Family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        answer = BindAnswer::Failed;
        return -1;
    }
    if (request.Family() == AF_INET6) {
        // As Ostrel listens: "::" takes IPv4 clients too, a named IPv6
        // address only its own.
        const int v6only = request.IsUnspecified() ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    if (::bind(fd, request.Address(), request.AddressLength()) != 0) {
        answer = AnswerFor(errno);
        ::close(fd);
        return -1;
    }
    answer = BindAnswer::Bound;
    return fd;
}

void SendAnswer(BindAnswer answer, int boundFd)
{
    char code = static_cast<char>(answer);
    iovec io{&code, sizeof code};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    if (boundFd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* part = CMSG_FIRSTHDR(&message);
        part->cmsg_level = SOL_SOCKET;
        part->cmsg_type = SCM_RIGHTS;
        part->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(part), &boundFd, sizeof boundFd);
    }
    while (::sendmsg(AnswerChannel, &message, 0) < 0 && errno == EINTR) { }
}

BindAnswer Run(int argc, const char* const* argv)
{
    if (!ostrel::Privileges::KeepOnlyBindService()) {
        return BindAnswer::Failed;
    }
    const auto request = ostrel::BindRequest::Parse(argc, argv);
    if (!request) {
        return BindAnswer::BadRequest;
    }
    if (!ostrel::LocalAddresses::Includes(request->Address())) {
        return BindAnswer::NotLocal;
    }
    BindAnswer answer = BindAnswer::Failed;
    const int fd = BindSocket(*request, answer);
    if (fd >= 0) {
        SendAnswer(answer, fd);
        ::close(fd);
    }
    return answer;
}

}  // namespace

int main(int argc, char** argv)
{
    ostrel::Privileges::ClearEnvironment();
    // Without its channel the helper has nobody to answer: it binds nothing.
    if (!IsUnixSocket(AnswerChannel)) {
        return static_cast<int>(BindAnswer::BadRequest);
    }
    const BindAnswer answer = Run(argc, argv);
    if (answer != BindAnswer::Bound) {
        SendAnswer(answer, -1);
    }
    return static_cast<int>(answer);
}
