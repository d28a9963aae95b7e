// Lanczos-3 resampling: separable, antialiased when shrinking (the filter is
// stretched by the scale factor), with the weights of every output column and
// row computed once. It follows the common imaging library's conventions so
// that pictures come out as users know them from it: pixel centres at i + 0.5,
// weights rounded to a 22-bit grid, the horizontal pass rounded to whole
// samples before the vertical pass, colour premultiplied by alpha while it is
// resampled. Sums are single-precision floats in explicit four-wide vectors;
// tall pictures are split into bands of rows on threads of their own.
#include "imaging/picture.h"
#include "imaging/cpu_count.h"
#include "imaging/key_mask.h"
#include "imaging/run_tasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <system_error>
#include <type_traits>
#include <thread>
#include <utility>
#include <vector>

namespace imaging {

namespace {

// ---- weights ---------------------------------------------------------------

constexpr double kPi = 3.14159265358979323846;
constexpr double kLanczosSupport = 3.0;
constexpr double kWeightGrid = 1 << 22;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double lanczos3(double x) {
    return (x >= -kLanczosSupport && x < kLanczosSupport) ? sinc(x) * sinc(x / kLanczosSupport) : 0.0;
}

// Output sample i of one axis is the sum of count[i] (at most maxCount)
// source samples from first[i] on, weighted by weights[i * stride + k]. The
// stride is even and the weights past count[i] are zero, so taps can be
// taken two at a time.
struct AxisWeights {
    int maxCount = 0;
    int stride = 0;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights;
};

AxisWeights axisWeights(int inSize, int outSize) {
    AxisWeights axis;
    axis.first.resize(outSize);
    axis.count.resize(outSize);
    if (inSize == outSize) {  // what the filter gives at scale 1, without the zero taps
        axis.maxCount = 1;
        axis.stride = 2;
        axis.weights.assign(static_cast<std::size_t>(outSize) * 2, 0.0f);
        for (int i = 0; i < outSize; ++i) {
            axis.first[i] = i;
            axis.count[i] = 1;
            axis.weights[static_cast<std::size_t>(i) * 2] = 1.0f;
        }
        return axis;
    }
    const double scale = static_cast<double>(inSize) / outSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kLanczosSupport * filterScale;
    axis.maxCount = static_cast<int>(std::min(std::ceil(support) * 2 + 1, static_cast<double>(inSize)));
    axis.stride = (axis.maxCount + 1) / 2 * 2;
    axis.weights.assign(static_cast<std::size_t>(outSize) * axis.stride, 0.0f);

    std::vector<double> w(axis.maxCount);
    for (int i = 0; i < outSize; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(static_cast<int>(center - support + 0.5), 0);
        const int hi = std::min(static_cast<int>(center + support + 0.5), inSize);
        const int n = std::clamp(hi - lo, 0, axis.maxCount);
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            w[k] = lanczos3((k + lo - center + 0.5) / filterScale);
            sum += w[k];
        }
        float* out = &axis.weights[static_cast<std::size_t>(i) * axis.stride];
        for (int k = 0; k < n; ++k) {
            const double v = (sum != 0.0 ? w[k] / sum : w[k]) * kWeightGrid;
            out[k] = static_cast<float>(std::trunc(v < 0 ? v - 0.5 : v + 0.5) / kWeightGrid);
        }
        axis.first[i] = lo;
        axis.count[i] = n;
    }
    return axis;
}

// ---- four-wide vectors -------------------------------------------------------
// GCC and Clang map these onto the machine's vector unit (SSE2 at least on
// x86-64), with the sums held in registers.

using Vec4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

inline Vec4 load4(const float* p) {
    Vec4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Vec4 v) { std::memcpy(p, &v, sizeof v); }

inline Vec4 splat(float x) { return Vec4{x, x, x, x}; }

inline Vec4 select(Int4 mask, Vec4 yes, Vec4 no) {
    return reinterpret_cast<Vec4>((reinterpret_cast<Int4>(yes) & mask) | (reinterpret_cast<Int4>(no) & ~mask));
}

template <typename T>
constexpr float kSampleMax = 255.0f;
template <>
constexpr float kSampleMax<std::uint16_t> = 65535.0f;

// Rounded to nearest and clamped to the sample range, as whole numbers.
template <typename T>
inline Int4 wholeSamples(Vec4 v) {
    v += splat(0.5f);
    v = select(v < splat(0.0f), splat(0.0f), v);
    v = select(v > splat(kSampleMax<T>), splat(kSampleMax<T>), v);
    return __builtin_convertvector(v, Int4);  // truncation: the floor of what is left
}

template <typename T>
inline T wholeSample(float v) {
    v += 0.5f;
    v = v < 0.0f ? 0.0f : (v > kSampleMax<T> ? kSampleMax<T> : v);
    return static_cast<T>(v);
}

// ---- premultiplied alpha -------------------------------------------------------

// Colour premultiplied by alpha and back, in 8 bits as the common imaging
// library does it ("RGBa"): c * a / 255 rounded, and 255 * c / a truncated.

// Premultiplies a row of LA or RGBA samples held as floats (an even number of
// values), exactly as the 8-bit formula (t + (t >> 8)) >> 8 with t = c a + 128.
template <int C>
void premultiplyRow(float* row, std::size_t count) {
    static_assert(C == 2 || C == 4, "alpha is the last of two or four bands");
    const Int4 colour = C == 4 ? Int4{-1, -1, -1, 0} : Int4{-1, 0, -1, 0};
    const Vec4 k128 = splat(128.0f), kOne256th = splat(1.0f / 256.0f);
    const auto floorOf = [](Vec4 v) { return __builtin_convertvector(__builtin_convertvector(v, Int4), Vec4); };
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Vec4 v = load4(row + i);
        const Vec4 alpha = C == 4 ? __builtin_shufflevector(v, v, 3, 3, 3, 3) : __builtin_shufflevector(v, v, 1, 1, 3, 3);
        const Vec4 t = v * alpha + k128;  // exact: below 2^16
        store4(row + i, select(colour, floorOf((t + floorOf(t * kOne256th)) * kOne256th), v));
    }
    for (; i < count; i += 2) {  // one LA pixel left over
        const unsigned t = static_cast<unsigned>(row[i]) * static_cast<unsigned>(row[i + 1]) + 128;
        row[i] = static_cast<float>(((t >> 8) + t) >> 8);
    }
}

// 255 * c / a truncated, looked up as [alpha][colour].
struct UnpremultiplyTable {
    std::uint8_t values[256][256];

    UnpremultiplyTable() {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c)
                values[a][c] = static_cast<std::uint8_t>(a == 0 || a == 255 ? c : std::min(255 * c / a, 255u));
    }
};

// Undoes premultiplication in place on one row of pixels with alpha last.
template <int C>
void unpremultiplyRow(std::uint8_t* row, int width) {
    static const UnpremultiplyTable table;
    for (int x = 0; x < width; ++x, row += C) {
        const std::uint8_t* unpremultiplied = table.values[row[C - 1]];
        for (int c = 0; c < C - 1; ++c) row[c] = unpremultiplied[row[c]];
    }
}

// ---- the two passes --------------------------------------------------------------

// acc[v] += the four floats at s + 4v, times w, for every v; written out so
// that the sums stay in registers.
template <std::size_t... V>
inline void multiplyAdd(Vec4* acc, const float* s, Vec4 w, std::index_sequence<V...>) {
    ((acc[V] += load4(s + 4 * V) * w), ...);
}

// Inner loops over a fixed number of values, which the compiler vectorises
// on its own (conversions between sample types and floats).
constexpr std::size_t kChunk = 32;

template <typename From, typename To>
inline void convertChunk(const From* from, To* to) {
    for (std::size_t j = 0; j < kChunk; ++j) to[j] = static_cast<To>(from[j]);
}

// The horizontal pass works on several rows side by side, so that each tap is
// a few full vector multiply-adds whatever the number of bands: a source
// column holds kLanes floats, the pixels of kRows rows (eight of L, four of
// LA or RGB, two of RGBA or CMYK).
template <typename T, int C, bool Premultiplied>
class HorizontalPass {
public:
    static constexpr int kLanes = C == 3 ? 12 : 8;
    static constexpr int kRows = kLanes / C;

    HorizontalPass(const T* src, int srcWidth, const AxisWeights& ax)
        : src_(src),
          srcWidth_(srcWidth),
          srcRowLen_(static_cast<std::size_t>(std::max(srcWidth, 0)) * C),  // max: GCC -O3 otherwise warns of a negative size
          ax_(ax),
          lanes_((static_cast<std::size_t>(srcWidth) + 1) * kLanes, 0.0f),  // a zero column for the odd tap
          row_(srcRowLen_) {}

    // Resamples source rows y .. y + rows - 1 (rows <= kRows) into
    // out[0 .. rows - 1], as whole sample values.
    void run(int y, int rows, float* const* out) {
        for (int g = 0; g < rows; ++g) {
            loadRow(src_ + static_cast<std::size_t>(y + g) * srcRowLen_);
            float* l = lanes_.data() + g * C;
            for (int x = 0; x < srcWidth_; ++x)
                std::memcpy(l + static_cast<std::size_t>(x) * kLanes, &row_[static_cast<std::size_t>(x) * C],
                            C * sizeof(float));
        }
        constexpr auto kVectors = std::make_index_sequence<kLanes / 4>{};
        const int dstWidth = static_cast<int>(ax_.first.size());
        for (int xo = 0; xo < dstWidth; ++xo) {
            const float* w = &ax_.weights[static_cast<std::size_t>(xo) * ax_.stride];
            const float* p = lanes_.data() + static_cast<std::size_t>(ax_.first[xo]) * kLanes;
            const int n = ax_.count[xo];
            // Even and odd taps in sums of their own, so the additions need not wait on each other.
            Vec4 even[kLanes / 4] = {}, odd[kLanes / 4] = {};
            for (int k = 0; k < n; k += 2, p += 2 * kLanes) {
                multiplyAdd(even, p, splat(w[k]), kVectors);
                multiplyAdd(odd, p + kLanes, splat(w[k + 1]), kVectors);
            }
            float q[kLanes];
            for (int v = 0; v < kLanes / 4; ++v)
                store4(q + 4 * v, __builtin_convertvector(wholeSamples<T>(even[v] + odd[v]), Vec4));
            for (int g = 0; g < rows; ++g)
                std::memcpy(out[g] + static_cast<std::size_t>(xo) * C, q + g * C, C * sizeof(float));
        }
    }

private:
    void loadRow(const T* s) {
        float* r = row_.data();
        std::size_t i = 0;
        for (; i + kChunk <= srcRowLen_; i += kChunk) convertChunk(s + i, r + i);
        for (; i < srcRowLen_; ++i) r[i] = s[i];
        if constexpr (Premultiplied) premultiplyRow<C>(r, srcRowLen_);
    }

    const T* src_;
    const int srcWidth_;
    const std::size_t srcRowLen_;
    const AxisWeights& ax_;
    std::vector<float> lanes_;
    std::vector<float> row_;
};

// One output row of the vertical pass from its n source rows, kChunk samples
// at a time with the sums in registers.
template <typename T>
void resampleRow(const float* const* rows, const float* w, int n, std::size_t rowLen, T* out) {
    constexpr auto kVectors = std::make_index_sequence<kChunk / 4>{};
    std::size_t i = 0;
    for (; i + kChunk <= rowLen; i += kChunk) {
        Vec4 acc[kChunk / 4] = {};
        for (int k = 0; k < n; ++k) multiplyAdd(acc, rows[k] + i, splat(w[k]), kVectors);
        std::int32_t q[kChunk];
        for (std::size_t v = 0; v < kChunk / 4; ++v) {
            const Int4 whole = wholeSamples<T>(acc[v]);
            std::memcpy(q + 4 * v, &whole, sizeof whole);
        }
        convertChunk(q, out + i);
    }
    for (; i < rowLen; ++i) {
        float acc = 0.0f;
        for (int k = 0; k < n; ++k) acc += rows[k][i] * w[k];
        out[i] = wholeSample<T>(acc);
    }
}

// Output rows [yBegin, yEnd): each source row they need is resampled across
// once, into a ring of rows that holds just what the next output row reads,
// so the picture between the passes is never stored whole. The ring holds
// floats: whole sample values, converted once instead of once per tap.
template <typename T, int C, bool Premultiplied>
void resampleBand(const T* src, int srcWidth, const AxisWeights& ax, const AxisWeights& ay, int yBegin, int yEnd,
                  T* dst) {
    constexpr int kBlock = HorizontalPass<T, C, Premultiplied>::kRows;
    const std::size_t rowLen = ax.first.size() * C;
    const int srcFirst = ay.first[yBegin];
    const int srcEnd = ay.first[yEnd - 1] + ay.count[yEnd - 1];
    const int ringRows = std::min(ay.maxCount + kBlock - 1, srcEnd - srcFirst);
    std::vector<float> ring(rowLen * ringRows);
    const auto ringRow = [&](int y) { return ring.data() + static_cast<std::size_t>(y % ringRows) * rowLen; };

    HorizontalPass<T, C, Premultiplied> horizontal(src, srcWidth, ax);
    std::vector<const float*> taps(ay.maxCount);
    int next = srcFirst;  // first source row not yet in the ring
    for (int yo = yBegin; yo < yEnd; ++yo) {
        const int first = ay.first[yo];
        const int n = ay.count[yo];
        next = std::max(next, first);
        while (next < first + n) {
            const int rows = std::min(kBlock, srcEnd - next);
            float* out[kBlock];
            for (int g = 0; g < rows; ++g) out[g] = ringRow(next + g);
            horizontal.run(next, rows, out);
            next += rows;
        }
        for (int k = 0; k < n; ++k) taps[k] = ringRow(first + k);
        T* d = dst + static_cast<std::size_t>(yo) * rowLen;
        resampleRow<T>(taps.data(), &ay.weights[static_cast<std::size_t>(yo) * ay.stride], n, rowLen, d);
        if constexpr (Premultiplied) unpremultiplyRow<C>(d, static_cast<int>(ax.first.size()));
    }
}

template <typename T, int C, bool Premultiplied>
void resampleSamples(const T* src, int srcWidth, int srcHeight, T* dst, int dstWidth, int dstHeight) {
    const AxisWeights ax = axisWeights(srcWidth, dstWidth);
    const AxisWeights ay = axisWeights(srcHeight, dstHeight);

    // Bands of output rows go to threads when the work is worth it; each band
    // resamples again the few source rows it shares with its neighbour, so
    // bands are kept tall enough for that to stay small.
    constexpr double kWorkPerThread = 4e6;
    constexpr int kMinBandRows = 48;
    const double work = static_cast<double>(dstWidth) * C *
                        (static_cast<double>(srcHeight) * ax.maxCount + static_cast<double>(dstHeight) * ay.maxCount);
    const double hardware = availableCores();
    const int bands = static_cast<int>(
        std::max(1.0, std::min({hardware, 8.0, work / kWorkPerThread, static_cast<double>(dstHeight / kMinBandRows)})));
    const auto bound = [&](int b) { return static_cast<int>(static_cast<long long>(dstHeight) * b / bands); };
    runTasks(bands, [&](int b) { resampleBand<T, C, Premultiplied>(src, srcWidth, ax, ay, bound(b), bound(b + 1), dst); });
}

void resampleBands(PixelMode mode, const std::uint8_t* src, int srcWidth, int srcHeight, std::uint8_t* dst,
                   int dstWidth, int dstHeight) {
    using T = std::uint8_t;
    switch (mode) {
        case PixelMode::L: return resampleSamples<T, 1, false>(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
        case PixelMode::LA: return resampleSamples<T, 2, true>(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
        case PixelMode::RGB: return resampleSamples<T, 3, false>(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
        case PixelMode::RGBA: return resampleSamples<T, 4, true>(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
        case PixelMode::CMYK: return resampleSamples<T, 4, false>(src, srcWidth, srcHeight, dst, dstWidth, dstHeight);
        default: throw PictureError(std::string("cannot resample mode ") + modeName(mode));
    }
}

// ---- 32-bit grey (I and F) ------------------------------------------------------------
// As the common imaging library resamples 32-bit samples: double-precision
// weights and sums, the weights unrounded, a whole intermediate picture in the
// mode itself between the passes (integers rounded half away from zero,
// floats rounded to float), and only the passes whose size changes.

struct WideAxis {
    int taps = 0;                 // weights stored per output sample
    std::vector<int> first;       // first source sample
    std::vector<int> count;       // number of source samples
    std::vector<double> weights;  // taps per output sample
};

WideAxis wideAxis(int inSize, int outSize) {
    WideAxis axis;
    const double scale = static_cast<double>(inSize) / outSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kLanczosSupport * filterScale;
    axis.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
    axis.first.resize(outSize);
    axis.count.resize(outSize);
    axis.weights.assign(static_cast<std::size_t>(outSize) * axis.taps, 0.0);
    const double reciprocal = 1.0 / filterScale;
    for (int i = 0; i < outSize; ++i) {
        const double center = (i + 0.5) * scale;
        const int lo = std::max(static_cast<int>(center - support + 0.5), 0);
        const int n = std::min(static_cast<int>(center + support + 0.5), inSize) - lo;
        double* w = &axis.weights[static_cast<std::size_t>(i) * axis.taps];
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            w[k] = lanczos3((k + lo - center + 0.5) * reciprocal);
            sum += w[k];
        }
        if (sum != 0.0)
            for (int k = 0; k < n; ++k) w[k] /= sum;
        axis.first[i] = lo;
        axis.count[i] = n;
    }
    return axis;
}

// Half away from zero, saturating at the ends of the range (where the
// library's own cast has no defined result).
std::int32_t roundedInt32(double v) {
    const double r = v >= 0.0 ? v + 0.5 : v - 0.5;
    if (r >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
    if (!(r > -2147483649.0)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

template <typename T>
T wideSample(double v) {
    if constexpr (std::is_same_v<T, float>) return static_cast<float>(v);
    else return roundedInt32(v);
}

// task(begin, end) over bands of `rows` rows, on threads when the work is worth it.
template <typename Task>
void inBands(int rows, double work, const Task& task) {
    const double hardware = std::max(1u, std::thread::hardware_concurrency());
    const int bands = static_cast<int>(std::max(1.0, std::min({hardware, 8.0, work / 4e6, rows / 16.0})));
    runTasks(bands, [&](int b) {
        task(static_cast<int>(static_cast<long long>(rows) * b / bands),
             static_cast<int>(static_cast<long long>(rows) * (b + 1) / bands));
    });
}

template <typename T>
std::vector<T> resampleWideAcross(const std::vector<T>& src, int srcWidth, int rows, int dstWidth) {
    const WideAxis ax = wideAxis(srcWidth, dstWidth);
    std::vector<T> dst(static_cast<std::size_t>(dstWidth) * rows);
    inBands(rows, static_cast<double>(dstWidth) * rows * ax.taps, [&](int yBegin, int yEnd) {
        for (int y = yBegin; y < yEnd; ++y) {
            const T* in = src.data() + static_cast<std::size_t>(y) * srcWidth;
            T* out = dst.data() + static_cast<std::size_t>(y) * dstWidth;
            for (int x = 0; x < dstWidth; ++x) {
                const double* w = &ax.weights[static_cast<std::size_t>(x) * ax.taps];
                const T* s = in + ax.first[x];
                double sum = 0.0;
                for (int k = 0; k < ax.count[x]; ++k) sum += s[k] * w[k];
                out[x] = wideSample<T>(sum);
            }
        }
    });
    return dst;
}

template <typename T>
std::vector<T> resampleWideDown(const std::vector<T>& src, int width, int srcHeight, int dstHeight) {
    const WideAxis ay = wideAxis(srcHeight, dstHeight);
    std::vector<T> dst(static_cast<std::size_t>(width) * dstHeight);
    inBands(dstHeight, static_cast<double>(width) * dstHeight * ay.taps, [&](int yBegin, int yEnd) {
        std::vector<double> sums(width);
        for (int y = yBegin; y < yEnd; ++y) {
            const double* w = &ay.weights[static_cast<std::size_t>(y) * ay.taps];
            std::fill(sums.begin(), sums.end(), 0.0);
            // Row after row, each column's sum in the library's order of taps.
            for (int k = 0; k < ay.count[y]; ++k) {
                const T* in = src.data() + static_cast<std::size_t>(ay.first[y] + k) * width;
                for (int x = 0; x < width; ++x) sums[x] += in[x] * w[k];
            }
            T* out = dst.data() + static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) out[x] = wideSample<T>(sums[x]);
        }
    });
    return dst;
}

template <typename T>
void resampleWide(const Picture& picture, Picture& out) {
    std::vector<T> samples(static_cast<std::size_t>(picture.width) * picture.height);
    std::memcpy(samples.data(), picture.data.data(), picture.data.size());
    if (out.width != picture.width) samples = resampleWideAcross(samples, picture.width, picture.height, out.width);
    if (out.height != picture.height) samples = resampleWideDown(samples, out.width, picture.height, out.height);
    std::memcpy(out.data.data(), samples.data(), out.data.size());
}

// ---- nearest pixel ---------------------------------------------------------------------

// Source pixel of each output pixel along one axis, or -1 for none: the
// position runs from half a step on, the step added one pixel at a time in
// double precision and truncated, as the common imaging library does it, so
// that exact ties fall the same way.
std::vector<int> nearestSources(int inSize, int outSize) {
    std::vector<int> source(outSize);
    const double step = static_cast<double>(inSize) / outSize;
    double position = step * 0.5;
    for (int i = 0; i < outSize; ++i, position += step) {
        const int s = position < 0.0 ? -1 : static_cast<int>(position);
        source[i] = s < inSize ? s : -1;
    }
    return source;
}

// Bi-level and palette pictures are resized with the nearest source pixel, as
// the common imaging library does: a blend of palette indices or of on/off
// pixels is no colour of the picture. Pixels without a source stay 0.
void resizeNearest(const Picture& picture, Picture& out) {
    const std::vector<int> column = nearestSources(picture.width, out.width);
    const std::vector<int> row = nearestSources(picture.height, out.height);
    for (int y = 0; y < out.height; ++y) {
        if (row[y] < 0) continue;
        const std::uint8_t* s = picture.row(row[y]);
        std::uint8_t* d = out.row(y);
        for (int x = 0; x < out.width; ++x)
            if (column[x] >= 0) d[x] = s[column[x]];
    }
}

}  // namespace

Picture resizeLanczos(const Picture& picture, int width, int height) {
    checkPictureSize(width, height);
    if (picture.width <= 0 || picture.height <= 0 || picture.data.size() != picture.rowBytes() * picture.height)
        throw PictureError("picture has no valid pixel data");

    Picture out(width, height, picture.mode);
    out.palette = picture.palette;
    out.paletteAlpha = picture.paletteAlpha;
    out.iccProfile = picture.iccProfile;
    out.colourKey = picture.colourKey;
    if (width == picture.width && height == picture.height) {
        out.data = picture.data;
        out.keyMask = picture.keyMask;
        return out;
    }
    // The key's own pixels are resampled as a grey picture: a pixel stays
    // transparent where mostly they made it.
    if (hasKeyMask(picture))
        out.keyMask = keyMaskOfLevels(
            resizeLanczos(keyMaskLevels(picture.keyMask, picture.width, picture.height), width, height));
    switch (picture.mode) {
        case PixelMode::Bilevel:
        case PixelMode::P: resizeNearest(picture, out); break;
        case PixelMode::I: resampleWide<std::int32_t>(picture, out); break;
        case PixelMode::F: resampleWide<float>(picture, out); break;
        case PixelMode::I16: {
            // Native-endian 16-bit samples, copied out of the byte buffer.
            std::vector<std::uint16_t> src(picture.data.size() / 2), dst(out.data.size() / 2);
            std::memcpy(src.data(), picture.data.data(), picture.data.size());
            resampleSamples<std::uint16_t, 1, false>(src.data(), picture.width, picture.height, dst.data(), width,
                                                     height);
            std::memcpy(out.data.data(), dst.data(), out.data.size());
            break;
        }
        default:
            resampleBands(picture.mode, picture.data.data(), picture.width, picture.height, out.data.data(), width,
                          height);
    }
    return out;
}

}  // namespace imaging
