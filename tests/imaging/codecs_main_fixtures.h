/*
 * Helpers shared by the codec tests for building pictures, measuring how far a decoded picture
 * strays from its source, and asserting mode, size and samples. Samples wider than a byte are read
 * and written through memcpy in host byte order. makePicture gives every mode smooth gradients, so
 * lossy codecs keep them well, while integer and float modes get values beyond 16 bits and below
 * zero. Python, reached through pil_bridge, and Qt file access are wrapped so that failures become
 * gtest failures or empty results instead of exceptions.
 */
#pragma once
// Pictures and helpers shared by the JPEG, PNG, WEBP and TIFF codec tests.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "support/pil_bridge.h"

namespace codectest {

using imaging::Picture;
using imaging::PixelMode;
using Bytes = std::vector<std::uint8_t>;

// Reads 16-bit sample `index` via memcpy, so the byte buffer needs no alignment; byte order is the
// host's.
inline std::uint16_t get16(const Picture& p, std::size_t index) {
    std::uint16_t v;
    std::memcpy(&v, p.data.data() + 2 * index, 2);
    return v;
}

inline void set16(Picture& p, std::size_t index, std::uint16_t v) { std::memcpy(p.data.data() + 2 * index, &v, 2); }

// Sample `index` of an I (int32) or F (float) picture.
template <typename T>
T get32(const Picture& p, std::size_t index) {
    static_assert(sizeof(T) == 4, "I and F samples are four bytes");
    T v;
    std::memcpy(&v, p.data.data() + 4 * index, 4);
    return v;
}

template <typename T>
void set32(Picture& p, std::size_t index, T v) {
    static_assert(sizeof(T) == 4, "I and F samples are four bytes");
    std::memcpy(p.data.data() + 4 * index, &v, 4);
}

// Smooth content (lossy codecs keep it well) with distinct values per band.
inline Picture makePicture(PixelMode mode, int w, int h) {
    // A P picture gets a 16-entry palette of 48 bytes, with alpha set for its first four entries
    // only.
    Picture p(w, h, mode);
    if (mode == PixelMode::P) {
        for (int i = 0; i < 16; ++i) {
            p.palette.push_back(static_cast<std::uint8_t>(i * 17));
            p.palette.push_back(static_cast<std::uint8_t>(255 - i * 13));
            p.palette.push_back(static_cast<std::uint8_t>(40 + i * 7));
        }
        p.paletteAlpha = {0, 128, 255, 200};
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The gradients run 0..255 across the picture (x = 63 of width 64 gives 255); max(1, w
            // - 1) keeps a 1-wide picture from dividing by zero.
            const int gx = x * 255 / std::max(1, w - 1);
            const int gy = y * 255 / std::max(1, h - 1);
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            std::uint8_t* px = p.data.data() + i * imaging::bytesPerPixel(mode);
            switch (mode) {
                // An 8 x 8 checkerboard of 0 and 255.
                case PixelMode::Bilevel: px[0] = ((x / 8 + y / 8) % 2) ? 255 : 0; break;
                case PixelMode::L: px[0] = static_cast<std::uint8_t>((gx + gy) / 2); break;
                case PixelMode::LA:
                    px[0] = static_cast<std::uint8_t>((gx + gy) / 2);
                    px[1] = static_cast<std::uint8_t>(80 + gy * 175 / 255);
                    break;
                // The index x * 16 / w stays in 0..15, within the palette.
                case PixelMode::P: px[0] = static_cast<std::uint8_t>(x * 16 / w); break;
                case PixelMode::RGB:
                    px[0] = static_cast<std::uint8_t>(gx);
                    px[1] = static_cast<std::uint8_t>(gy);
                    px[2] = static_cast<std::uint8_t>(255 - (gx + gy) / 2);
                    break;
                case PixelMode::RGBA:
                    px[0] = static_cast<std::uint8_t>(gx);
                    px[1] = static_cast<std::uint8_t>(gy);
                    px[2] = static_cast<std::uint8_t>(255 - (gx + gy) / 2);
                    px[3] = static_cast<std::uint8_t>(80 + gy * 175 / 255);
                    break;
                case PixelMode::CMYK:
                    px[0] = static_cast<std::uint8_t>(gx);
                    px[1] = static_cast<std::uint8_t>(gy);
                    px[2] = static_cast<std::uint8_t>((gx + gy) / 2);
                    px[3] = static_cast<std::uint8_t>(200 - gx / 2);
                    break;
                // The cast to 16 bits wraps large x and y.
                case PixelMode::I16: set16(p, i, static_cast<std::uint16_t>(x * 1531 + y * 977)); break;
                // Beyond 16 bits and below zero.
                case PixelMode::I: set32(p, i, static_cast<std::int32_t>(x * 100003 - y * 77777 - 400)); break;
                case PixelMode::F: set32(p, i, static_cast<float>(x * 7.25 - y * 3.5 + 0.125)); break;
            }
        }
    }
    return p;
}

// Repeats `pixel` byte by byte over the whole buffer, so its length should match the mode's bytes
// per pixel.
inline Picture flatPicture(PixelMode mode, int w, int h, std::vector<std::uint8_t> pixel) {
    Picture p(w, h, mode);
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = pixel[i % pixel.size()];
    return p;
}

struct Difference {
    int max = 0;
    double mean = 0;
    // max is the largest absolute byte difference, and mean is the average absolute difference
    // over all bytes.
    double bias = 0;  // largest mean signed difference of one band: a shift in one band shows here
};

// Byte-wise difference of two pictures of the same mode and size.
inline Difference difference(const Picture& a, const Picture& b) {
    Difference d;
    // Mismatched or empty pictures give 9999 in every field, so any tolerance check fails.
    if (a.data.size() != b.data.size() || a.data.empty() || a.mode != b.mode) return Difference{9999, 9999, 9999};
    const std::size_t bands = static_cast<std::size_t>(imaging::bytesPerPixel(a.mode));
    double sum = 0;
    std::vector<double> signedSum(bands, 0.0);
    for (std::size_t i = 0; i < a.data.size(); ++i) {
        const int diff = int(a.data[i]) - int(b.data[i]);
        d.max = std::max(d.max, std::abs(diff));
        sum += std::abs(diff);
        signedSum[i % bands] += diff;
    }
    d.mean = sum / static_cast<double>(a.data.size());
    // Each band's signed sum divided by that band's sample count (size / bands) gives its mean
    // shift; the largest absolute shift is kept.
    for (double s : signedSum) d.bias = std::max(d.bias, std::abs(s) * bands / static_cast<double>(a.data.size()));
    return d;
}

inline void expectSameShape(const Picture& actual, PixelMode mode, int w, int h) {
    EXPECT_STREQ(imaging::modeName(actual.mode), imaging::modeName(mode));
    EXPECT_EQ(actual.width, w);
    EXPECT_EQ(actual.height, h);
    // Also checks that the buffer holds exactly rowBytes per row for every row.
    EXPECT_EQ(actual.data.size(), actual.rowBytes() * static_cast<std::size_t>(actual.height));
}

// Same mode, size and samples; a palette may come back padded with black.
inline void expectSamePicture(const Picture& actual, const Picture& expected) {
    expectSameShape(actual, expected.mode, expected.width, expected.height);
    EXPECT_TRUE(actual.data == expected.data) << "samples differ";
    if (expected.mode == PixelMode::P) {
        ASSERT_GE(actual.palette.size(), expected.palette.size());
        // The expected palette must be a prefix of the actual one, and every later byte must be 0.
        EXPECT_TRUE(std::equal(expected.palette.begin(), expected.palette.end(), actual.palette.begin()));
        EXPECT_TRUE(std::all_of(actual.palette.begin() + static_cast<std::ptrdiff_t>(expected.palette.size()),
                                actual.palette.end(), [](std::uint8_t v) { return v == 0; }));
    }
}

// Runs a Python script with /usr/bin/python3 (Pillow installed); `args` follow it.
// Returns false and records a failure when it cannot run or fails.
inline bool runPython(const char* script, const QStringList& args, QByteArray* output = nullptr) {
    std::vector<std::string> list;
    for (const QString& a : args) list.push_back(a.toStdString());
    try {
        // pil_bridge throws when the script cannot run or fails; that becomes a recorded failure
        // and a false result.
        const std::string out = pil_bridge::runPython(script, list);
        if (output) *output = QByteArray(out.data(), static_cast<qsizetype>(out.size()));
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << "\n(scripts/install-deps.sh installs python3 with PIL)";
        return false;
    }
    return true;
}

inline Bytes readFile(const QString& path) {
    QFile f(path);
    // An unopenable file gives an empty result, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = f.readAll();
    return Bytes(all.begin(), all.end());
}

inline bool writeFile(const QString& path, const Bytes& bytes) {
    QFile f(path);
    // True only if the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) &&
           f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

}  // namespace codectest
