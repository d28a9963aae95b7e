#pragma once
// A port on 127.0.0.1 that refuses every connection for as long as this object
// lives: the socket is bound but never listens, so no other test can take the
// port in the meantime.
#include <string>

namespace testsupport {

class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace testsupport
