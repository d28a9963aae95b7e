/*
 * Keeps a loopback port whose single-place accept queue is taken by its own connection, which is
 * never accepted, so further connection attempts get no answer. A setup failure closes whatever
 * was opened and throws. The destructor closes both sockets.
 */
#include "support/unanswered_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {

UnansweredPort::UnansweredPort() {
    const auto fail = [this](const char* what) {
        // errno is read first because the close calls below may change it.
        const std::string why = std::strerror(errno);
        if (filler_ >= 0) ::close(filler_);
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error(std::string("cannot set up an unanswered port on 127.0.0.1: ") + what + ": " + why);
    };
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // A backlog of 0 queues one connection; the filler takes that place.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("bind");
    if (::listen(listener_, 0) != 0) fail("listen");
    if (::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail("getsockname");
    // The port is read before the filler connects; the url() of every later client depends on it.
    port_ = ntohs(address.sin_port);
    filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (filler_ < 0) fail("socket");
    // address still holds the loopback address and the port that getsockname filled in, so the
    // filler connects to the listener itself.
    if (::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail("connect");
}

UnansweredPort::~UnansweredPort() {
    ::close(filler_);
    ::close(listener_);
}

std::string UnansweredPort::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testsupport
