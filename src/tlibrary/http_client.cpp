#include "tlibrary/http_client.h"

#include <QString>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "imaging/atomic_file.h"
#include "tlibrary/text_excerpt.h"

namespace tlibrary {

namespace {

constexpr long kMaxRedirects = 30;

// Only http and https, also where a redirect leads.
void restrictProtocols(CURL* h) {
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
}

// One exchange as the transport saw it: either an HTTP answer or the reason there is none.
struct Exchange {
    bool answered = false;
    HttpResponse response;
    std::string error;
};

class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void initCurlOnce() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (result != CURLE_OK)
        throw TransportError(std::string("cannot initialise the HTTP client: ") + curl_easy_strerror(result));
}

// Spaces in the query become "%20": libcurl's own encoding writes "+" there,
// which only form decoders read as a space.
std::string encodeQuerySpaces(const std::string& url) {
    const std::size_t fragment = url.find('#');
    const std::size_t query = url.find('?');
    if (query == std::string::npos || query > fragment) return url;
    const std::size_t end = fragment == std::string::npos ? url.size() : fragment;
    std::string out = url.substr(0, query);
    for (std::size_t i = query; i < end; ++i) {
        if (url[i] == ' ')
            out += "%20";
        else
            out += url[i];
    }
    out.append(url, end, std::string::npos);
    return out;
}

// The address as it goes on the wire. libcurl would guess "http://" for an
// address without scheme; such an address is refused instead. Spaces and
// characters outside ASCII are percent-encoded, as browsers do.
std::string wireAddress(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed) throw TransportError("out of memory");
    const std::string shown = textExcerpt(url);
    const CURLUcode rc =
        curl_url_set(parsed.get(), CURLUPART_URL, encodeQuerySpaces(url).c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE);
    if (rc != CURLUE_OK) throw TransportError("Invalid URL '" + shown + "': " + curl_url_strerror(rc));
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || scheme == nullptr)
        throw TransportError("Invalid URL '" + shown + "': no scheme");
    const std::string name(scheme);
    curl_free(scheme);
    if (name != "http" && name != "https")
        throw TransportError("Unsupported scheme '" + textExcerpt(name, 40) + "' in URL '" + shown +
                             "'; only http and https are fetched");
    // The fragment is never sent, and left in it a space would make the
    // address unusable.
    curl_url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0);
    char* full = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_URL, &full, 0) != CURLUE_OK || full == nullptr)
        throw TransportError("Invalid URL '" + shown + "'");
    const std::string wire(full);
    curl_free(full);
    return wire;
}

// What one request has seen so far, shared with libcurl's callbacks. The
// callbacks run inside libcurl (C code): nothing may be thrown out of them, a
// limit or a failure stops the transfer through their return value instead.
struct Transfer {
    enum class Stop { None, Cancelled, Silent, TooLarge, OutOfMemory };

    CURL* handle = nullptr;
    std::vector<std::uint8_t>* body = nullptr;
    std::size_t maxBody = 0;
    std::chrono::milliseconds silenceLimit{0};
    const std::atomic<bool>* cancel = nullptr;
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t lastDown = -1;
    curl_off_t lastUp = -1;
    Stop stop = Stop::None;
};

// The body's capacity when this thread's last request ended.
thread_local std::size_t lastCapacity = 0;

// Room for `needed` bytes in all (at most `cap`). Capacities are the cap halved
// a whole number of times, so the buffer never passes the cap and its last
// growth copies at most half of it; doubling from the size of the first piece
// could end at almost twice the cap just before the cap is reached.
void makeRoom(std::vector<std::uint8_t>& body, std::size_t needed, std::size_t cap) {
    if (needed <= body.capacity()) return;
    std::size_t capacity = cap;
    while (capacity / 2 >= needed) capacity /= 2;
    body.reserve(capacity);
}

// Body bytes after any content coding is undone.
size_t collectBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    transfer->lastActivity = std::chrono::steady_clock::now();
    std::vector<std::uint8_t>& body = *transfer->body;
    if (n > transfer->maxBody - body.size()) {
        transfer->stop = Transfer::Stop::TooLarge;
        return 0;
    }
    try {
        std::size_t needed = body.size() + n;
        // An announced length within the cap is room taken at once (for a
        // coded answer it is only where the growth starts).
        curl_off_t announced = -1;
        if (body.capacity() == 0 &&
            curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced > 0 && static_cast<std::uint64_t>(announced) <= transfer->maxBody)
            needed = std::max(needed, static_cast<std::size_t>(announced));
        makeRoom(body, needed, transfer->maxBody);
        body.insert(body.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
    } catch (...) {
        transfer->stop = Transfer::Stop::OutOfMemory;
        return 0;
    }
    return n;
}

// Every header line (status line included, on redirects too) is data from the
// server: a slowly arriving head must not look like silence.
size_t noteHeader(char*, size_t size, size_t count, void* user) noexcept {
    static_cast<Transfer*>(user)->lastActivity = std::chrono::steady_clock::now();
    return size * count;
}

// libcurl only bounds the whole exchange or the average speed; the silence
// limit here is the time since the last byte moved in either direction.
int watchProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    if (transfer->cancel && transfer->cancel->load()) {
        transfer->stop = Transfer::Stop::Cancelled;
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    // Until the connection is up the connect time-out applies instead.
    if (pretransfer == 0 || downNow != transfer->lastDown || upNow != transfer->lastUp) {
        transfer->lastActivity = now;
        transfer->lastDown = downNow;
        transfer->lastUp = upNow;
        return 0;
    }
    if (now - transfer->lastActivity > transfer->silenceLimit) {
        transfer->stop = Transfer::Stop::Silent;
        return 1;
    }
    return 0;
}

struct CurlSlist {
    curl_slist* list = nullptr;
    ~CurlSlist() { curl_slist_free_all(list); }
    void append(const char* line) {
        curl_slist* next = curl_slist_append(list, line);
        if (!next) throw TransportError("out of memory");
        list = next;
    }
};

// One request on a fresh handle. `postBody` null means GET.
Exchange perform(const std::string& url, const std::string* postBody, const HttpSettings& settings) {
    Exchange exchange;
    lastCapacity = 0;
    try {
        initCurlOnce();
        const std::string wire = wireAddress(url);

        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
        if (!handle) throw TransportError("cannot create an HTTP request");
        CURL* h = handle.get();

        char errorBuffer[CURL_ERROR_SIZE] = {0};
        Transfer transfer;
        transfer.handle = h;
        transfer.body = &exchange.response.body;
        transfer.maxBody = settings.maxBodyBytes;
        transfer.silenceLimit = settings.readTimeout;
        transfer.cancel = settings.cancel.get();
        CurlSlist headers;

        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(h, CURLOPT_URL, wire.c_str());
        restrictProtocols(h);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.totalTimeout.count()));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, watchProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, noteHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collectBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
        if (postBody) {
            headers.append("Content-Type: application/json");
            // No "Expect: 100-continue" round trip before large bodies.
            headers.append("Expect:");
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->data());
        } else {
            curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        }

        const CURLcode rc = curl_easy_perform(h);
        lastCapacity = exchange.response.body.capacity();
        if (rc != CURLE_OK) {
            const std::string shown = textExcerpt(url);
            switch (transfer.stop) {
            case Transfer::Stop::Cancelled:
                throw TransportError("Request to '" + shown + "' cancelled");
            case Transfer::Stop::Silent:
                throw TransportError("Read timed out: no data from '" + shown + "' for " +
                                     std::to_string(settings.readTimeout.count()) + " ms");
            case Transfer::Stop::TooLarge:
                throw TransportError("Answer from '" + shown + "' is larger than the limit of " +
                                     std::to_string(settings.maxBodyBytes) + " bytes");
            case Transfer::Stop::OutOfMemory:
                throw TransportError("Out of memory while receiving the answer from '" + shown + "'");
            case Transfer::Stop::None:
                break;
            }
            // libcurl's own time-out stands for the overall limit; the connect
            // time-out gives the same code, but only while no connection is up
            // and only when it is the shorter of the two. Clocks are not
            // compared: libcurl may fire a fraction of a millisecond early.
            curl_off_t connectedAfter = 0;
            curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectedAfter);
            const bool overall = connectedAfter > 0 || settings.totalTimeout <= settings.connectTimeout;
            if (rc == CURLE_OPERATION_TIMEDOUT && overall)
                throw TransportError("Request to '" + shown + "' took longer than the limit of " +
                                     std::to_string(settings.totalTimeout.count()) + " ms");
            throw TransportError(errorBuffer[0] != '\0' ? std::string(errorBuffer) : curl_easy_strerror(rc));
        }
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &exchange.response.status);
        exchange.answered = true;
    } catch (const std::exception& e) {
        exchange.answered = false;
        exchange.response = HttpResponse();
        exchange.error = e.what();
    }
    return exchange;
}

}  // namespace

Outcome<HttpResponse> callJsonApi(const std::string& _apiUrl, const nlohmann::ordered_json& _postData,
                                  const HttpSettings& _settings) {
    const std::string networkError = "Network error";
    std::string body;
    try {
        // Strict: a text that is not valid UTF-8 cannot be written as JSON.
        body = _postData.dump();
    } catch (const std::exception&) {
        return Outcome<HttpResponse>::failure(networkError);
    }
    Exchange exchange = perform(_apiUrl, &body, _settings);
    if (!exchange.answered) return Outcome<HttpResponse>::failure(networkError);
    if (exchange.response.status != 200)
        return Outcome<HttpResponse>::failure("status code:" + std::to_string(exchange.response.status));
    return Outcome<HttpResponse>::success(std::move(exchange.response));
}

Outcome<std::vector<std::uint8_t>> netImageBytes(const std::string& _imgUrl, const HttpSettings& _settings) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    Exchange exchange = perform(_imgUrl, nullptr, _settings);
    if (!exchange.answered) return Result::failure(exchange.error);
    if (exchange.response.status != 200)
        return Result::failure("Status code " + std::to_string(exchange.response.status) +
                               ",Failed to download image:" + _imgUrl);
    return Result::success(std::move(exchange.response.body), std::string());
}

std::pair<bool, std::string> downNetImage(const std::string& _imgUrl, const std::string& _savePath,
                                          const HttpSettings& _settings) {
    Exchange exchange = perform(_imgUrl, nullptr, _settings);
    if (!exchange.answered) return {false, exchange.error};
    if (exchange.response.status != 200)
        return {false, "Fail to download image,status code:" + std::to_string(exchange.response.status)};

    // Written beside the target and renamed over it: no half-written file on
    // failure. A file that is writable in a directory that is not is
    // overwritten in place, as a plain open for writing would.
    try {
        imaging::AtomicFile file(_savePath, imaging::AtomicFile::Sync::IfReplacing,
                                 imaging::AtomicFile::Fallback::WriteInPlace);
        const auto& body = exchange.response.body;
        file.write(body.data(), body.size());
        file.commit();
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
    return {true, std::string()};
}

std::size_t lastBodyCapacity() { return lastCapacity; }

HttpResponse httpGet(const std::string& url, const HttpSettings& settings) {
    Exchange exchange = perform(url, nullptr, settings);
    if (!exchange.answered) throw std::runtime_error("cannot fetch '" + textExcerpt(url) + "': " + exchange.error);
    return std::move(exchange.response);
}

}  // namespace tlibrary
