#pragma once
// A port on 127.0.0.1 where no connection is ever set up, for as long as this
// object lives: it listens with the smallest backlog and fills that with a
// connection of its own that it never accepts, so the kernel drops every
// further handshake and a client waits until its connect time-out.
#include <string>

namespace testsupport {

class UnansweredPort {
public:
    UnansweredPort();
    ~UnansweredPort();
    UnansweredPort(const UnansweredPort&) = delete;
    UnansweredPort& operator=(const UnansweredPort&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
