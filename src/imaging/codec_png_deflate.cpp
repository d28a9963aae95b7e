// PNG image data as the common imaging library writes it by default: every
// row gets the filter (None, Sub, Up or Paeth) whose output is closest to
// zero, and the filtered rows are deflated at zlib level 6 with the strategy
// for filtered data. Deflate is the bulk of the cost of a PNG, so pictures
// from about a megapixel up are cut into strips of rows that are deflated side
// by side; the strips end on byte boundaries (sync flush) and join into one
// stream whose checksum is combined from theirs. Strip bounds depend only on
// the size of the data, never on the number of cores, so the bytes written are
// the same on every machine. Finished strips are handed on in order and freed,
// and only a few strips run ahead of the one being handed on, so the
// compressed picture is never held whole.
#include "imaging/codec_png_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "imaging/cpu_count.h"
#include "imaging/picture.h"

namespace imaging::codec {

namespace {

constexpr int kLevel = 6;
constexpr int kMemLevel = 9;
// Below this many bytes of filtered rows one stream is cheap enough; above
// it at least kMinStrips strips (so that a mid-size picture keeps eight cores
// busy) of 128 to 512 KiB each. A strip restarts deflate's history, which
// costs some hundred bytes: about 0.3% of a photo's PNG at 512 KiB, 0.6% at
// 256 KiB.
constexpr std::size_t kOneStreamBelow = 2u << 20;
constexpr std::size_t kMinStrips = 16;
constexpr std::size_t kMinStripBytes = 128u << 10;
constexpr std::size_t kMaxStripBytes = 512u << 10;
// Strips started ahead of the one handed on, per thread.
constexpr int kAheadPerThread = 2;

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kPaeth = 4 };

// Distance from zero of a filtered byte read as signed.
inline unsigned cost(std::uint8_t v) { return v < 128 ? v : 256u - v; }

inline std::uint8_t paethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Writes the filter type and the filtered row to out[0 .. n]. `prior` is the
// row above, or null for the first row. `trial` holds n bytes of scratch.
void filterRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp,
               std::uint8_t* out, std::uint8_t* trial) {
    std::uint8_t* best = out + 1;
    std::uint64_t bestCost = 0;
    for (std::size_t i = 0; i < n; ++i) bestCost += cost(row[i]);
    std::memcpy(best, row, n);
    out[0] = kNone;

    const auto consider = [&](Filter type) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += cost(trial[i]);
        if (sum < bestCost) {
            bestCost = sum;
            std::memcpy(best, trial, n);
            out[0] = type;
        }
    };
    if (bestCost == 0) return;
    for (std::size_t i = 0; i < n; ++i) trial[i] = static_cast<std::uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
    consider(kSub);
    if (prior == nullptr) return;  // Up and Paeth are None and Sub on the first row
    for (std::size_t i = 0; i < n; ++i) trial[i] = static_cast<std::uint8_t>(row[i] - prior[i]);
    consider(kUp);
    for (std::size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? row[i - bpp] : 0;
        const int c = i >= bpp ? prior[i - bpp] : 0;
        trial[i] = static_cast<std::uint8_t>(row[i] - paethPredictor(a, prior[i], c));
    }
    consider(kPaeth);
}

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

// A strip's output lives in malloc'd memory, reserved at the bound that
// deflate can need.
struct Strip {
    std::unique_ptr<std::uint8_t, FreeDeleter> deflated;
    std::size_t deflatedSize = 0;
    uLong adler = 1;  // adler32 of nothing
    std::size_t length = 0;
};

struct DeflateStream {
    z_stream zs{};
    bool open = false;
    ~DeflateStream() {
        if (open) deflateEnd(&zs);
    }
};

[[noreturn]] void fail(const char* what) { throw PictureError(std::string("cannot write PNG: ") + what); }

// The picture's rows as they are stored, or made one at a time.
struct RowSource {
    const std::uint8_t* const* rows;
    const std::function<void(int, std::uint8_t*)>* makeRow;
};

// Raw deflate of rows [first, end); the last strip finishes the stream, the
// others end with a sync flush so that the next strip can follow.
void deflateStrip(const RowSource& source, int first, int end, std::size_t rowBytes, std::size_t bpp, bool last,
                  Strip& strip) {
    DeflateStream stream;
    z_stream& zs = stream.zs;
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_FILTERED) != Z_OK)
        fail("cannot start compression");
    stream.open = true;

    std::vector<std::uint8_t> filtered(rowBytes + 1), trial(rowBytes);
    // Made rows: this one and the one above, by turns.
    std::vector<std::uint8_t> made[2];
    if (!source.rows) {
        made[0].resize(rowBytes);
        made[1].resize(rowBytes);
        if (first > 0) (*source.makeRow)(first - 1, made[(first - 1) & 1].data());
    }
    // A sync flush adds an empty stored block to what deflate can need.
    std::size_t capacity = deflateBound(&zs, static_cast<uLong>(end - first) * (rowBytes + 1)) + 64;
    strip.deflated.reset(static_cast<std::uint8_t*>(std::malloc(capacity)));
    if (!strip.deflated) throw std::bad_alloc();
    zs.next_out = strip.deflated.get();
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));

    for (int y = first; y < end; ++y) {
        const std::uint8_t* row;
        const std::uint8_t* prior;
        if (source.rows) {
            row = source.rows[y];
            prior = y > 0 ? source.rows[y - 1] : nullptr;
        } else {
            (*source.makeRow)(y, made[y & 1].data());
            row = made[y & 1].data();
            prior = y > 0 ? made[(y - 1) & 1].data() : nullptr;
        }
        filterRow(row, prior, rowBytes, bpp, filtered.data(), trial.data());
        strip.adler = adler32(strip.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        strip.length += filtered.size();
        const int flush = y + 1 < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        zs.next_in = filtered.data();
        zs.avail_in = static_cast<uInt>(filtered.size());
        int status;
        do {
            if (zs.avail_out == 0) {  // beyond the bound: only if zlib's estimate is off
                const std::size_t used = static_cast<std::size_t>(zs.next_out - strip.deflated.get());
                capacity *= 2;
                auto* grown = static_cast<std::uint8_t*>(std::realloc(strip.deflated.get(), capacity));
                if (!grown) throw std::bad_alloc();
                strip.deflated.release();
                strip.deflated.reset(grown);
                zs.next_out = grown + used;
                zs.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - used, UINT_MAX));
            }
            status = deflate(&zs, flush);
            if (status == Z_STREAM_ERROR) fail("compression failed");
        } while (zs.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    strip.deflatedSize = static_cast<std::size_t>(zs.next_out - strip.deflated.get());
}

// Strips are taken in order by the worker threads and by the calling thread
// while it waits; the calling thread hands them on in order. No strip starts
// more than `ahead` strips past the one to be handed on next.
class StripQueue {
public:
    StripQueue(int strips, int ahead) : parts_(static_cast<std::size_t>(strips)), done_(parts_.size(), 0), ahead_(ahead) {}

    // Worker threads: strips until there are none left or the work stopped.
    template <typename Work>
    void work(const Work& deflate) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stopped_ || next_ >= count() || next_ < handedOn_ + ahead_; });
            if (stopped_ || next_ >= count()) return;
            runOne(lock, deflate);
        }
    }

    // Calling thread: waits for strip `s` (helping with the work meanwhile),
    // then gives it out. Rethrows a worker's failure.
    template <typename Work>
    Strip take(int s, const Work& deflate) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (error_) std::rethrow_exception(error_);
            if (done_[static_cast<std::size_t>(s)]) break;
            if (next_ < count() && next_ < handedOn_ + ahead_) runOne(lock, deflate);
            else changed_.wait(lock);
        }
        Strip strip = std::move(parts_[static_cast<std::size_t>(s)]);
        handedOn_ = s + 1;
        changed_.notify_all();
        return strip;
    }

    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    int count() const { return static_cast<int>(parts_.size()); }

    template <typename Work>
    void runOne(std::unique_lock<std::mutex>& lock, const Work& deflate) {
        const int s = next_++;
        lock.unlock();
        Strip strip;
        std::exception_ptr error;
        try {
            deflate(s, strip);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error) {
            if (!error_) error_ = error;
            stopped_ = true;
        } else {
            parts_[static_cast<std::size_t>(s)] = std::move(strip);
            done_[static_cast<std::size_t>(s)] = 1;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Strip> parts_;
    std::vector<char> done_;
    const int ahead_;
    int next_ = 0;      // first strip not yet started
    int handedOn_ = 0;  // strips already given out
    bool stopped_ = false;
    std::exception_ptr error_;
};

// Stops and joins the workers however the calling thread leaves.
struct Workers {
    StripQueue& queue;
    std::vector<std::thread> threads;
    ~Workers() {
        queue.stop();
        for (auto& t : threads) t.join();
    }
};

void deflateRows(const RowSource& source, int height, std::size_t rowBytes, int pixelBytes,
                 const std::function<void(const std::uint8_t*, std::size_t)>& consume, int threads) {
    // A row of a few gigabytes would overflow zlib's counters; no picture
    // within the size limit comes near that.
    if (height <= 0 || rowBytes == 0 || rowBytes >= (1u << 30)) fail("invalid row layout");
    const std::size_t filteredRow = rowBytes + 1;
    const std::size_t total = static_cast<std::size_t>(height) * filteredRow;
    const std::size_t stripBytes = std::clamp(total / kMinStrips, kMinStripBytes, kMaxStripBytes);
    const int rowsPerStrip = total < kOneStreamBelow
                                 ? height
                                 : static_cast<int>(std::clamp<std::size_t>(stripBytes / filteredRow, 1, height));
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const int workers = std::min(threads > 0 ? threads : availableCores(), strips) - 1;

    const auto deflate = [&](int s, Strip& strip) {
        const int first = s * rowsPerStrip;
        deflateStrip(source, first, std::min(height, first + rowsPerStrip), rowBytes,
                     static_cast<std::size_t>(pixelBytes), s + 1 == strips, strip);
    };
    StripQueue queue(strips, kAheadPerThread * (workers + 1));
    Workers pool{queue, {}};
    try {
        for (int i = 0; i < workers; ++i) pool.threads.emplace_back([&] { queue.work(deflate); });
    } catch (const std::system_error&) {
        // No more threads: the calling thread does the rest.
    }

    const std::uint8_t header[2] = {0x78, 0x9C};  // deflate, 32 KiB window, default level
    consume(header, sizeof header);
    uLong adler = adler32(0, nullptr, 0);
    for (int s = 0; s < strips; ++s) {
        const Strip strip = queue.take(s, deflate);
        consume(strip.deflated.get(), strip.deflatedSize);
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
    }
    std::uint8_t trailer[4];
    for (int i = 0; i < 4; ++i) trailer[i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
    consume(trailer, sizeof trailer);
}

}  // namespace

void deflatePngImageData(const std::uint8_t* const* rows, int height, std::size_t rowBytes, int pixelBytes,
                         const std::function<void(const std::uint8_t*, std::size_t)>& consume, int threads) {
    deflateRows(RowSource{rows, nullptr}, height, rowBytes, pixelBytes, consume, threads);
}

void deflatePngImageData(const std::function<void(int, std::uint8_t*)>& makeRow, int height, std::size_t rowBytes,
                         int pixelBytes, const std::function<void(const std::uint8_t*, std::size_t)>& consume,
                         int threads) {
    deflateRows(RowSource{nullptr, &makeRow}, height, rowBytes, pixelBytes, consume, threads);
}

}  // namespace imaging::codec
