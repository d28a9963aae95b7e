/*
 * Runs a cpp-httplib server on a loopback port that records every request and answers from a table
 * of routes keyed by method and exact path. GET, POST, PUT and DELETE all reach Impl::serve on
 * httplib's worker threads. serve logs the request under the mutex, builds a Reply from the route
 * or a 404, and may then delay or trickle it. stop sets a flag under the same mutex and wakes the
 * condition variable, so pending pauses return early, then stops the listener and joins its
 * thread.
 */
#include "support/loopback_server.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    // Compares byte by byte after tolower, so "content-type" matches "Content-Type". The unsigned
    // char parameters keep bytes above 127 in tolower's valid range.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string gzipCompress(const std::string& data) {
    z_stream zs{};
    // A window of 15 + 16 asks zlib for a gzip wrapper instead of a zlib stream.
    if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives room for the whole result, so a single deflate call with Z_FINISH is
    // expected to end the stream. Any other result throws after the buffer is trimmed and the
    // stream is freed.
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip compression failed");
    return out;
}

}  // namespace

std::string SeenRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return value;
    return {};
}

Reply Reply::json(const nlohmann::ordered_json& value, int status) {
    return text(status, value.dump(), "application/json");
}

Reply Reply::text(int status, std::string body, std::string contentType) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

Reply Reply::bytes(const std::vector<std::uint8_t>& data, std::string contentType) {
    return text(200, std::string(data.begin(), data.end()), std::move(contentType));
}

Reply Reply::redirect(std::string location, int status) {
    Reply r = text(status);
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

Reply Reply::gzip(const std::string& body, std::string contentType) {
    // A content type that the server does not compress on its own.
    Reply r = text(200, gzipCompress(body), std::move(contentType));
    r.headers.emplace_back("Content-Encoding", "gzip");
    return r;
}

Reply Reply::stall(std::chrono::milliseconds duration) { return stall(duration, text(200)); }

Reply Reply::stall(std::chrono::milliseconds duration, Reply then) {
    then.stallBefore = duration;
    return then;
}

Reply Reply::trickle(std::string body, std::chrono::milliseconds interval) {
    Reply r = text(200, std::move(body), "application/octet-stream");
    r.byteInterval = interval;
    return r;
}

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    // Worker threads read this without the mutex, so every route must be added before start().
    std::map<std::pair<std::string, std::string>, Handler> routes;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<SeenRequest> seen;

    // Sleeps unless the server stops first; false when it stopped.
    bool pause(std::chrono::milliseconds duration) {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for with a predicate returns true when stopping became true. The negation therefore
        // gives false for a stop and true once the full duration has passed.
        return !wake.wait_for(lock, duration, [this] { return stopping; });
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        SeenRequest request;
        request.method = req.method;
        request.path = req.path;
        const auto q = req.target.find('?');
        // The query is the raw target after the first '?', undecoded; route lookup uses req.path
        // alone.
        if (q != std::string::npos) request.query = req.target.substr(q + 1);
        request.body = req.body;
        for (const auto& [key, value] : req.headers) request.headers.emplace_back(key, value);
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(request);
        }

        auto route = routes.find({req.method, req.path});
        Reply reply = route == routes.end() ? Reply::text(404, "not found") : route->second(request);

        // A stall that stop cuts short answers 503 with no body instead of the scripted reply.
        if (reply.stallBefore.count() > 0 && !pause(reply.stallBefore)) {
            res.status = 503;
            return;
        }
        res.status = reply.status;
        for (const auto& [key, value] : reply.headers) res.set_header(key, value);
        if (reply.byteInterval.count() > 0) {
            // The body is held by a shared_ptr because the content provider runs after serve
            // returns. Each call waits one interval and writes the single byte at offset. It
            // returns false once the server stops, which aborts the transfer.
            auto body = std::make_shared<std::string>(std::move(reply.body));
            const auto interval = reply.byteInterval;
            res.set_content_provider(body->size(), reply.contentType,
                                     [this, body, interval](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (!pause(interval)) return false;
                                         return sink.write(body->data() + offset, 1);
                                     });
        } else {
            res.set_content(reply.body, reply.contentType);
        }
    }
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    // Far above any stall of a loaded machine: only the tests' own limits end an exchange.
    impl_->server.set_read_timeout(60);
    impl_->server.set_write_timeout(60);
    auto serve = [this](const httplib::Request& req, httplib::Response& res) { impl_->serve(req, res); };
    impl_->server.Get(".*", serve);
    impl_->server.Post(".*", serve);
    impl_->server.Put(".*", serve);
    impl_->server.Delete(".*", serve);
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::route(const std::string& method, const std::string& path, Handler handler) {
    impl_->routes[{method, path}] = std::move(handler);
}

void LoopbackServer::route(const std::string& method, const std::string& path, Reply reply) {
    // The reply is captured by value, so every matching request receives a copy of the same reply.
    route(method, path, [reply](const SeenRequest&) { return reply; });
}

void LoopbackServer::start() {
    if (impl_->thread.joinable()) throw std::logic_error("loopback server already started");
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("cannot bind a port on 127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() is a no-op until the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!impl_->server.is_running()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("loopback server did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LoopbackServer::stop() {
    // Returns at once when the server was never started or is already joined, so the destructor
    // may follow an explicit stop.
    if (!impl_->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    // The flag is set first so that handlers sleeping in a stall or trickle wake and return,
    // letting join finish.
    impl_->server.stop();
    impl_->thread.join();
}

int LoopbackServer::port() const { return impl_->port; }

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::vector<SeenRequest> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Returns a copy taken under the lock, so tests may read it while requests still arrive.
    return impl_->seen;
}

}  // namespace testsupport
