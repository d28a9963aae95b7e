// PNG image data as the common imaging library writes it by default: every
// row gets the filter (None, Sub, Up or Paeth) whose output is closest to
// zero, and the filtered rows are deflated at zlib level 6 with the strategy
// for filtered data. Deflate is the bulk of the cost of a PNG, so large
// pictures are cut into strips of rows that are deflated side by side; the
// strips end on byte boundaries (sync flush) and join into one stream whose
// checksum is combined from theirs. Strip bounds depend only on the size of
// the data, so the bytes written do not depend on the machine.
#include "imaging/codec_png_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "imaging/picture.h"
#include "imaging/run_tasks.h"

namespace imaging::codec {

namespace {

constexpr int kLevel = 6;
constexpr int kMemLevel = 9;
constexpr std::size_t kBytesPerStrip = 4u << 20;
constexpr int kMaxStrips = 8;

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

// A strip's output lives in malloc'd memory: reserved at the bound that
// deflate can need, only the pages written are ever touched.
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

// Raw deflate of rows [first, end); the last strip finishes the stream, the
// others end with a sync flush so that the next strip can follow.
void deflateStrip(const std::uint8_t* const* rows, int first, int end, std::size_t rowBytes, std::size_t bpp,
                  bool last, Strip& strip) {
    DeflateStream stream;
    z_stream& zs = stream.zs;
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_FILTERED) != Z_OK)
        fail("cannot start compression");
    stream.open = true;

    std::vector<std::uint8_t> filtered(rowBytes + 1), trial(rowBytes);
    // A sync flush adds an empty stored block to what deflate can need.
    std::size_t capacity = deflateBound(&zs, static_cast<uLong>(end - first) * (rowBytes + 1)) + 64;
    strip.deflated.reset(static_cast<std::uint8_t*>(std::malloc(capacity)));
    if (!strip.deflated) throw std::bad_alloc();
    zs.next_out = strip.deflated.get();
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));

    for (int y = first; y < end; ++y) {
        filterRow(rows[y], y > 0 ? rows[y - 1] : nullptr, rowBytes, bpp, filtered.data(), trial.data());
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

}  // namespace

std::vector<std::uint8_t> deflatePngImageData(const std::uint8_t* const* rows, int height, std::size_t rowBytes,
                                              int pixelBytes) {
    // A row of a few gigabytes would overflow zlib's counters; no picture
    // within the size limit comes near that.
    if (height <= 0 || rowBytes == 0 || rowBytes >= (1u << 30)) fail("invalid row layout");
    const std::size_t total = static_cast<std::size_t>(height) * (rowBytes + 1);
    const int strips = static_cast<int>(std::clamp<std::size_t>(total / kBytesPerStrip, 1, std::min(kMaxStrips, height)));
    const auto bound = [&](int s) { return static_cast<int>(static_cast<long long>(height) * s / strips); };

    std::vector<Strip> parts(static_cast<std::size_t>(strips));
    runTasks(strips, [&](int s) {
        deflateStrip(rows, bound(s), bound(s + 1), rowBytes, static_cast<std::size_t>(pixelBytes), s + 1 == strips,
                     parts[static_cast<std::size_t>(s)]);
    });

    std::size_t size = 2 + 4;
    for (const Strip& p : parts) size += p.deflatedSize;
    std::vector<std::uint8_t> stream;
    stream.reserve(size);
    stream.push_back(0x78);  // deflate, 32 KiB window
    stream.push_back(0x9C);  // default level, header check
    uLong adler = adler32(0, nullptr, 0);
    for (const Strip& p : parts) {
        stream.insert(stream.end(), p.deflated.get(), p.deflated.get() + p.deflatedSize);
        adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.length));
    }
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    return stream;
}

}  // namespace imaging::codec
