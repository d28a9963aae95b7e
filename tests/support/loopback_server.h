#pragma once
// A scripted HTTP server on 127.0.0.1 for tests of network code. Each test
// makes its own, adds routes, starts it, and talks to url(path). Stops (and
// cuts every stall short) when stopped or destroyed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace testsupport {

// A request as the server received it (body after any content coding of the client).
struct SeenRequest {
    std::string method;
    std::string path;  // without query
    std::string query;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    // First value of a header, names compared without regard to case; empty when absent.
    std::string header(const std::string& name) const;
};

// What the server answers.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::vector<std::pair<std::string, std::string>> headers;
    // Send nothing at all (not even the status line) for this long first.
    std::chrono::milliseconds stallBefore{0};
    // Then, when set, the headers at once and the body one byte at a time, this far apart.
    std::chrono::milliseconds byteInterval{0};

    static Reply json(const nlohmann::ordered_json& value, int status = 200);
    static Reply text(int status, std::string body = {}, std::string contentType = "text/plain");
    static Reply bytes(const std::vector<std::uint8_t>& data, std::string contentType = "application/octet-stream");
    static Reply redirect(std::string location, int status = 302);
    // The body gzip-compressed, with "Content-Encoding: gzip", whatever the client asked for.
    static Reply gzip(const std::string& body, std::string contentType = "application/octet-stream");
    // Nothing for `duration`, then `then` (an empty 200 when not given).
    static Reply stall(std::chrono::milliseconds duration);
    static Reply stall(std::chrono::milliseconds duration, Reply then);
    static Reply trickle(std::string body, std::chrono::milliseconds interval);
};

using Handler = std::function<Reply(const SeenRequest&)>;

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes match the exact path (query ignored); anything else answers 404.
    // Add routes before start().
    void route(const std::string& method, const std::string& path, Handler handler);
    void route(const std::string& method, const std::string& path, Reply reply);

    // Binds an ephemeral port on 127.0.0.1 and serves on a thread of its own.
    void start();
    void stop();

    int port() const;
    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path
    std::vector<SeenRequest> requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
