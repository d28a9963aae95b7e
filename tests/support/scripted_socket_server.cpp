/*
 * Serves one scripted answer per connection on a loopback port from a background thread. serve()
 * accepts one connection at a time, and answer() reads the request head, then sends each piece
 * after its pause. The only state shared with the test thread is stopping, guarded by mutex and
 * signalled through wake. Every wait checks it, so the destructor stops the thread within one
 * short poll or one interrupted pause.
 */
#include "support/scripted_socket_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {

struct ScriptedSocketServer::Impl {
    std::vector<ScriptPiece> script;
    int listener = -1;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;

    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    // Sleeps unless the server stops first; false when it stopped.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for with a predicate returns true as soon as stopping is set. Otherwise it returns
        // the predicate's value when the duration ends, and a zero pause returns at once.
        return !wake.wait_for(lock, duration, [this] { return stopping; });
    }

    // Waits in short steps so that stopping is noticed; false when stopping.
    bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!stopped()) {
            // A 20 ms poll limits how long a stop request goes unnoticed. A time-out (n == 0) and
            // EINTR both just loop.
            const int n = ::poll(&p, 1, 20);
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
        return false;
    }

    bool readHead(int fd) {
        std::string head;
        char buffer[4096];
        // Only the head up to the blank line is awaited. Any body bytes that arrive in the same
        // reads are ignored.
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!waitReadable(fd)) return false;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    void answer(int fd) {
        if (!readHead(fd)) return;
        for (const ScriptPiece& piece : script) {
            if (!pause(piece.pause)) return;
            std::size_t sent = 0;
            while (sent < piece.bytes.size()) {
                // send may take only part of a piece, so the loop resumes from sent. MSG_NOSIGNAL
                // turns a closed peer into an error return instead of SIGPIPE.
                const ssize_t n = ::send(fd, piece.bytes.data() + sent, piece.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += static_cast<std::size_t>(n);
            }
        }
    }

    void serve() {
        while (waitReadable(listener)) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            answer(fd);
            ::close(fd);
        }
    }
};

ScriptedSocketServer::ScriptedSocketServer(std::vector<ScriptPiece> script) : impl_(std::make_unique<Impl>()) {
    impl_->script = std::move(script);
    impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (impl_->listener < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl_->listener, 8) != 0 ||
        ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string why = std::strerror(errno);
        ::close(impl_->listener);
        throw std::runtime_error("cannot listen on 127.0.0.1: " + why);
    }
    impl_->port = ntohs(address.sin_port);
    // The thread starts last, after port is set, so url() is right as soon as the constructor
    // returns. The lambda uses impl_, which lives until the destructor has joined.
    impl_->thread = std::thread([this] { impl_->serve(); });
}

ScriptedSocketServer::~ScriptedSocketServer() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // stopping is set under the lock before notify_all, so a pause that is about to wait
        // cannot miss it.
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    // Joining before closing the listener keeps serve from polling or accepting on a closed
    // descriptor.
    impl_->thread.join();
    ::close(impl_->listener);
}

std::string ScriptedSocketServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

}  // namespace testsupport
