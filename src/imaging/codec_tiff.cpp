// TIFF through libtiff, the first page only. Files are read from memory,
// which libtiff sees as a mapped file. Reading decodes a strip (a row of a
// large one), a tile or a band of rows at a time into the picture, and writing
// streams the strips to the sink as they are made, so no second copy of the
// picture is ever built.
//
// Common layouts are read sample by sample so that the picture keeps its mode
// (bi-level, grey, 16-bit grey, 32-bit integer and float grey, palette,
// RGB(A), CMYK), samples in separate planes interleaved as they are read;
// anything else goes through libtiff's RGBA reader. An ICC
// profile is kept both ways. libtiff's messages are collected per file for
// the error text instead of going to stderr. No C++ exception may cross
// libtiff's frames: the callbacks catch everything and report failure.
extern "C" {
#include <jbig.h>  // a C header without its own extern "C"
}
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <string>

#include "imaging/codecs.h"
#include "imaging/jpeg_scan_work.h"

namespace imaging::codec {

namespace {

// ---- libtiff's messages and handles -----------------------------------------------

struct TiffMessages {
    std::string firstError;
};

int collectError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* messages = static_cast<TiffMessages*>(userData);
    try {
        if (messages->firstError.empty()) {
            char text[512];
            std::vsnprintf(text, sizeof text, format, args);
            messages->firstError = module && *module ? std::string(module) + ": " + text : std::string(text);
        }
    } catch (...) {
        // Out of memory for the text: the failure itself still reaches the caller.
    }
    return 1;  // handled: nothing reaches stderr
}

int dropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

int noClose(thandle_t) { return 0; }
int noMap(thandle_t, void**, toff_t*) { return 0; }
void noUnmap(thandle_t, void*, toff_t) {}

TiffHandle openTiff(const char* name, const char* mode, thandle_t io, TiffMessages& messages, TIFFReadWriteProc read,
                    TIFFReadWriteProc write, TIFFSeekProc seek, TIFFSizeProc size, TIFFMapFileProc map) {
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw PictureError("TIFF: out of memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), collectError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropWarning, nullptr);
    return TiffHandle(TIFFClientOpenExt(name, mode, io, read, write, seek, noClose, size, map, noUnmap,
                                        options.get()));
}

// Where `whence` and `offset` lead from `position` in a file of `size` bytes,
// or -1. Files of more than 4 GiB are no pictures we hold.
std::int64_t seekTarget(std::uint64_t position, std::uint64_t size, toff_t offset, int whence) {
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(position);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(size);
    else if (whence != SEEK_SET)
        return -1;
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (target < 0 || target > (std::int64_t{1} << 32)) return -1;
    return target;
}

// ---- reading from memory ------------------------------------------------------------

struct TiffMemory {
    const std::uint8_t* input = nullptr;
    std::size_t size = 0;
    std::uint64_t position = 0;
    TiffMessages messages;
};

tmsize_t memoryRead(thandle_t handle, void* buffer, tmsize_t count) {
    auto* m = static_cast<TiffMemory*>(handle);
    if (count <= 0) return 0;
    const std::uint64_t available = m->position < m->size ? m->size - m->position : 0;
    const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(count), available);
    if (n > 0) std::memcpy(buffer, m->input + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t memoryWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t memorySeek(thandle_t handle, toff_t offset, int whence) {
    auto* m = static_cast<TiffMemory*>(handle);
    const std::int64_t target = seekTarget(m->position, m->size, offset, whence);
    if (target < 0) return static_cast<toff_t>(-1);
    m->position = static_cast<std::uint64_t>(target);
    return static_cast<toff_t>(target);
}

toff_t memorySize(thandle_t handle) { return static_cast<TiffMemory*>(handle)->size; }

// The bytes we hold, as a mapped file: libtiff then decodes strips in place
// instead of copying them, and libtiff 4.5 reads uncompressed tiles through
// its RGBA reader only from a mapped file (unmapped it refuses them as having
// the wrong byte count). libtiff copies whatever it must change (bit order,
// JBIG), so the bytes stay as they are.
int memoryMap(thandle_t handle, void** base, toff_t* size) {
    auto* m = static_cast<TiffMemory*>(handle);
    *base = const_cast<std::uint8_t*>(m->input);
    *size = m->size;
    return 1;
}

PictureError readFailure(const TiffMemory& memory, const std::string& fallback) {
    return PictureError("cannot read TIFF data: " +
                        (memory.messages.firstError.empty() ? fallback : memory.messages.firstError));
}

// ---- writing to a sink ---------------------------------------------------------------

// The sink seen as a file that starts where the sink stood when writing began.
struct TiffSinkFile {
    explicit TiffSinkFile(ByteSink& s) : sink(s), base(s.position()) {}

    ByteSink& sink;
    const std::uint64_t base;
    std::uint64_t position = 0;
    std::uint64_t end = 0;  // bytes written so far, holes included
    std::exception_ptr error;  // the sink's own failure, raised again once libtiff has returned
    bool abandoned = false;    // after a failure, closing the handle writes nothing more
    TiffMessages messages;
};

tmsize_t sinkRead(thandle_t, void*, tmsize_t) { return 0; }  // a new file has nothing to read back

tmsize_t sinkWrite(thandle_t handle, void* buffer, tmsize_t count) {
    auto* f = static_cast<TiffSinkFile*>(handle);
    if (f->error || f->abandoned || count < 0) return -1;
    try {
        f->sink.write(buffer, static_cast<std::size_t>(count));
    } catch (...) {
        f->error = std::current_exception();
        return -1;
    }
    f->position += static_cast<std::uint64_t>(count);
    f->end = std::max(f->end, f->position);
    return count;
}

toff_t sinkSeek(thandle_t handle, toff_t offset, int whence) {
    auto* f = static_cast<TiffSinkFile*>(handle);
    if (f->error || f->abandoned) return static_cast<toff_t>(-1);
    const std::int64_t target = seekTarget(f->position, f->end, offset, whence);
    if (target < 0) return static_cast<toff_t>(-1);
    try {
        f->sink.seek(f->base + static_cast<std::uint64_t>(target));
    } catch (...) {
        f->error = std::current_exception();
        return static_cast<toff_t>(-1);
    }
    f->position = static_cast<std::uint64_t>(target);
    return static_cast<toff_t>(target);
}

toff_t sinkSize(thandle_t handle) { return static_cast<TiffSinkFile*>(handle)->end; }

// ---- reading ----------------------------------------------------------------

struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = 0;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t extraCount = 0;
    std::uint16_t firstExtra = EXTRASAMPLE_UNSPECIFIED;  // kind of the first extra sample
    std::uint16_t inkSet = INKSET_CMYK;
};

TiffLayout readLayout(TIFF* tif, const TiffMemory& memory) {
    TiffLayout l;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
        throw readFailure(memory, "picture size missing");
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &l.inkSet);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric)) l.photometric = 0xFFFF;
    std::uint16_t* extraKinds = nullptr;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &extraKinds) && l.extraCount > 0 && extraKinds)
        l.firstExtra = extraKinds[0];
    else
        l.extraCount = 0;
    return l;
}

bool isAlpha(std::uint16_t extraKind) {
    return extraKind == EXTRASAMPLE_ASSOCALPHA || extraKind == EXTRASAMPLE_UNASSALPHA;
}

// One grey sample of 32-bit floats or of 16 or 32-bit integers: modes F and I.
// Unsigned 32-bit samples above the range of I are read as its largest value.
std::optional<PixelMode> wideGreyMode(const TiffLayout& l) {
    if (l.samples != 1 || l.compression == COMPRESSION_OJPEG) return std::nullopt;
    if (l.photometric != PHOTOMETRIC_MINISBLACK && l.photometric != PHOTOMETRIC_MINISWHITE) return std::nullopt;
    // White-is-zero floats are taken as they are: there is no white to invert against.
    if (l.sampleFormat == SAMPLEFORMAT_IEEEFP) return l.bits == 32 ? std::optional(PixelMode::F) : std::nullopt;
    if (l.photometric != PHOTOMETRIC_MINISBLACK) return std::nullopt;
    if (l.sampleFormat == SAMPLEFORMAT_INT && (l.bits == 16 || l.bits == 32)) return PixelMode::I;
    if (l.sampleFormat == SAMPLEFORMAT_UINT && l.bits == 32) return PixelMode::I;
    return std::nullopt;
}

// The mode a layout is read into sample by sample, or nothing for the RGBA reader.
std::optional<PixelMode> nativeMode(const TiffLayout& l) {
    if (const std::optional<PixelMode> wide = wideGreyMode(l)) return wide;
    if (l.sampleFormat != SAMPLEFORMAT_UINT || l.compression == COMPRESSION_OJPEG) return std::nullopt;
    switch (l.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            if (l.samples == 1) {
                if (l.bits == 1) return PixelMode::Bilevel;
                if (l.bits == 2 || l.bits == 4 || l.bits == 8) return PixelMode::L;
                if (l.bits == 16) return PixelMode::I16;
            }
            // Grey and alpha, of 8 or 16 bits; any further samples are skipped.
            if (l.samples >= 2 && l.extraCount + 1 >= l.samples && isAlpha(l.firstExtra) &&
                (l.bits == 8 || l.bits == 16))
                return PixelMode::LA;
            return std::nullopt;
        case PHOTOMETRIC_PALETTE:
            if (l.samples == 1 && (l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8)) return PixelMode::P;
            return std::nullopt;
        case PHOTOMETRIC_RGB:
            if (l.bits != 8 && l.bits != 16) return std::nullopt;
            if (l.samples == 3) return PixelMode::RGB;
            if (l.samples == 4) return isAlpha(l.firstExtra) ? PixelMode::RGBA : PixelMode::RGB;
            return std::nullopt;
        case PHOTOMETRIC_SEPARATED:
            if (l.inkSet == INKSET_CMYK && l.samples == 4 && (l.bits == 8 || l.bits == 16)) return PixelMode::CMYK;
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// libjbig sizes its buffers from a stream's own header and ends the process
// when it cannot have them, or decodes for ever what it can: a stream must
// claim one plane and no more than the strip or tile it lies in. libtiff
// only warns when a stream holds fewer rows than its strip and hands back the
// strip as if it were whole, so a stream must also fill its strip. The
// header is read as libtiff hands it to libjbig: bits reversed where the fill
// order asks for it, and its height as a NEWLEN marker may lower it.
void checkJbigStream(TIFF* tif, std::uint32_t columns, std::uint32_t rows, const std::uint8_t* data,
                     std::uint64_t bytes, const std::string& where) {
    constexpr std::size_t kHeaderBytes = 20;
    if (bytes < kHeaderBytes) throw PictureError("cannot read TIFF data: " + where + " is too short for JBIG data");
    std::uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    std::vector<std::uint8_t> stream(data, data + bytes);
    if (fillOrder == FILLORDER_MSB2LSB) TIFFReverseBits(stream.data(), static_cast<tmsize_t>(stream.size()));
    const std::uint8_t planes = stream[2];
    const std::uint32_t width = bigEndian32(&stream[4]);
    jbg_newlen(stream.data(), stream.size());  // as libtiff does before decoding
    const std::uint32_t height = bigEndian32(&stream[8]);
    if (planes != 1)
        throw PictureError("cannot read TIFF data: " + where + " holds a JBIG image of " + std::to_string(planes) +
                           " planes");
    if (width > columns || height > rows)
        throw PictureError("cannot read TIFF data: " + where + " holds a JBIG image larger than its rows");
    if ((std::uint64_t{width} + 7) / 8 * height < (std::uint64_t{columns} + 7) / 8 * rows)
        throw PictureError("cannot read TIFF data: " + where + " holds a JBIG image smaller than its rows");
}

// libtiff's JBIG codec decodes bi-level pictures only: on any other layout a
// stream of a few rows would pass for a strip of the whole, blank, picture.
void checkCompression(const TiffLayout& l) {
    if (l.compression == COMPRESSION_JBIG && (l.bits != 1 || l.samples != 1))
        throw PictureError("cannot read TIFF data: JBIG data of " + std::to_string(l.samples) + " samples of " +
                           std::to_string(l.bits) + " bits a pixel");
}

// What libtiff may decode at once beside the picture, a row, a strip or a
// tile of every plane read together, may be as large as the picture itself
// (and 16 MiB for small pictures): a few bytes claiming thousands of samples
// a pixel would otherwise cost gigabytes for a picture of a few pixels.
constexpr std::uint64_t kMinDecodeBudget = std::uint64_t{16} << 20;

std::uint64_t decodeBudget(const TiffLayout& l, PixelMode mode) {
    return std::max(kMinDecodeBudget, std::uint64_t{l.width} * l.height * bytesPerPixel(mode));
}

void checkDecodeUnit(std::uint64_t bytes, std::uint64_t budget, const char* what) {
    if (bytes > budget)
        throw PictureError("cannot read TIFF data: " + std::string(what) + " of " + std::to_string(bytes) +
                           " bytes is larger than the picture");
}

// Real writers pad a picture to their tile grid with tiles of at most this
// many pixels a side: tiffcp and GDAL use 256, vips 128 to 512, a few 1024.
constexpr std::uint64_t kMostRealTileSide = 1024;

// What all tiles of the page decode to together, `planes` of them at each
// place, is bounded as each tile is: by what a real file of the picture's
// size and layout decodes. That is the picture padded to its tile grid,
// where the padding is counted as tiles of at most kMostRealTileSide would
// give it, and as much again as the picture (16 MiB for small pictures), so
// that files of larger tiles still read. Tall or wide tiles around a thin
// picture, a few bytes each, would otherwise decode to gigabytes. (Strips
// need no such bound: each decodes to its own rows only, the last one too.)
void checkTileTotal(TIFF* tif, const TiffLayout& l, std::uint64_t planes) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) return;  // refused with the tile size
    const auto roundUp = [](std::uint64_t side, std::uint64_t step) { return (side + step - 1) / step * step; };
    const auto realSide = [&](std::uint64_t side, std::uint64_t tile) {
        return std::min(roundUp(side, tile), roundUp(side, std::min(tile, kMostRealTileSide)));
    };
    const double tileArea = static_cast<double>(tileWidth) * tileHeight;
    const double bytesPerPixel = static_cast<double>(TIFFTileSize64(tif)) * static_cast<double>(planes) / tileArea;
    const double decoded = static_cast<double>(roundUp(l.width, tileWidth)) *
                           static_cast<double>(roundUp(l.height, tileHeight)) * bytesPerPixel;
    const double padded =
        static_cast<double>(realSide(l.width, tileWidth)) * static_cast<double>(realSide(l.height, tileHeight));
    const double picture = static_cast<double>(l.width) * l.height;
    const double bound = padded * bytesPerPixel + std::max(static_cast<double>(kMinDecodeBudget), picture * bytesPerPixel);
    if (decoded > bound)
        throw PictureError("cannot read TIFF data: its tiles decode to " +
                           std::to_string(static_cast<std::uint64_t>(decoded)) +
                           " bytes, far more than a picture of its size");
}

// Tiles far larger than the picture are a lie about its size.
void checkTileSize(TIFF* tif, const TiffLayout& l, const TiffMemory& memory) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    checkPictureSize(tileWidth, tileHeight);
    if (static_cast<std::uint64_t>(tileWidth) * tileHeight > 4ull * l.width * l.height + (1u << 20))
        throw readFailure(memory, "unsupported tile size");
}

// Every strip or tile of the page must lie inside the file, and an
// uncompressed one must hold all the bytes its rows need: libtiff reads an
// uncompressed strip whole whatever its byte count says, so a strip that a
// raised height adds (offset 0, no bytes) would come back as the bytes at the
// start of the file.
void checkStripData(TIFF* tif, const TiffLayout& l, std::uint64_t fileSize, const TiffMemory& memory) {
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (count == 0) throw readFailure(memory, "no image data");
    std::uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, l.height);
    const std::uint32_t stripsPerPlane = (l.height - 1) / rowsPerStrip + 1;
    const std::uint64_t tileBytes = tiled ? TIFFTileSize64(tif) : 0;
    const std::string kind = tiled ? "tile " : "strip ";
    for (std::uint32_t i = 0; i < count; ++i) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &error);
        const std::uint64_t bytes = error ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &error);
        if (error) throw readFailure(memory, "damaged strip table");
        if (bytes == 0 && l.compression != COMPRESSION_OJPEG)
            throw PictureError("cannot read TIFF data: " + kind + std::to_string(i) + " has no data");
        if (offset > fileSize || bytes > fileSize - offset)
            throw PictureError("cannot read TIFF data: " + kind + std::to_string(i) + " lies outside the file");
        const std::uint32_t first = (i % stripsPerPlane) * rowsPerStrip;
        if (l.compression == COMPRESSION_JBIG) {
            std::uint32_t columns = l.width, rows = std::min(rowsPerStrip, l.height - std::min(first, l.height));
            if (tiled) {
                TIFFGetField(tif, TIFFTAG_TILEWIDTH, &columns);
                TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
            }
            checkJbigStream(tif, columns, rows, memory.input + offset, bytes, kind + std::to_string(i));
        }
        if (l.compression != COMPRESSION_NONE) continue;
        const std::uint64_t needed =
            tiled ? tileBytes : TIFFVStripSize64(tif, std::min(rowsPerStrip, l.height - std::min(first, l.height)));
        if (bytes < needed)
            throw PictureError("cannot read TIFF data: " + kind + std::to_string(i) + " is shorter than its rows");
    }
}

// Sample `index` of a row packed at `bits` per sample (highest bits first).
unsigned sampleAt(const std::uint8_t* row, std::size_t index, int bits) {
    switch (bits) {
        case 16: {
            std::uint16_t v;  // libtiff has put it in native order
            std::memcpy(&v, row + 2 * index, 2);
            return v;
        }
        case 8: return row[index];
        default: {
            const std::size_t bit = index * bits;
            const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
            return (row[bit / 8] >> shift) & ((1u << bits) - 1);
        }
    }
}

std::uint8_t to8Bit(unsigned v, int bits) {
    switch (bits) {
        case 16: return static_cast<std::uint8_t>(v >> 8);
        case 4: return static_cast<std::uint8_t>(v * 17);
        case 2: return static_cast<std::uint8_t>(v * 85);
        case 1: return static_cast<std::uint8_t>(v * 255);
        default: return static_cast<std::uint8_t>(v);
    }
}

// Associated alpha stores colour multiplied by alpha.
std::uint8_t unpremultiply(std::uint8_t colour, std::uint8_t alpha) {
    if (alpha == 0) return 0;
    return static_cast<std::uint8_t>(std::min(255, colour * 255 / alpha));
}

std::vector<std::uint8_t> readColormap(TIFF* tif, int bits, const TiffMemory& memory) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
        throw readFailure(memory, "palette picture without colour map");
    const std::size_t entries = std::size_t{1} << bits;
    // Some writers store 8-bit values in the 16-bit map; take those as they are.
    bool eightBit = true;
    for (std::size_t i = 0; i < entries && eightBit; ++i) eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    std::vector<std::uint8_t> palette;
    palette.reserve(entries * 3);
    for (std::size_t i = 0; i < entries; ++i)
        for (const std::uint16_t* channel : {red, green, blue})
            palette.push_back(static_cast<std::uint8_t>(eightBit ? channel[i] : channel[i] >> 8));
    return palette;
}

// `count` F or I samples from what libtiff gives in native byte order.
void convertWideGrey(const TiffLayout& l, const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    if (l.bits == 32 && l.sampleFormat != SAMPLEFORMAT_UINT) {
        std::memcpy(out, in, count * 4);  // float or int32 as they are
    } else if (l.bits == 32) {
        for (std::size_t x = 0; x < count; ++x) {
            std::uint32_t v;
            std::memcpy(&v, in + 4 * x, 4);
            const auto clipped = static_cast<std::int32_t>(std::min<std::uint32_t>(v, 0x7FFFFFFF));
            std::memcpy(out + 4 * x, &clipped, 4);
        }
    } else {
        for (std::size_t x = 0; x < count; ++x) {
            std::int16_t v;
            std::memcpy(&v, in + 2 * x, 2);
            const std::int32_t wide = v;
            std::memcpy(out + 4 * x, &wide, 4);
        }
    }
}

// `count` pixels of stored samples, packed from the first bit of `in` (a row
// of a strip or of a tile), into `mode` at `out`.
void convertPixels(const TiffLayout& l, PixelMode mode, const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
    if (mode == PixelMode::I || mode == PixelMode::F) {
        convertWideGrey(l, in, out, count);
        return;
    }
    const bool inverted = l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool associated = l.firstExtra == EXTRASAMPLE_ASSOCALPHA;
    const int bits = l.bits;
    const std::size_t spp = l.samples;
    for (std::size_t x = 0; x < count; ++x) {
        const std::size_t s = x * spp;
        switch (mode) {
            case PixelMode::Bilevel:
            case PixelMode::L: {
                const std::uint8_t v = to8Bit(sampleAt(in, s, bits), bits);
                out[x] = inverted ? static_cast<std::uint8_t>(255 - v) : v;
                break;
            }
            case PixelMode::I16: {
                unsigned v = sampleAt(in, s, 16);
                if (inverted) v = 65535 - v;
                const auto v16 = static_cast<std::uint16_t>(v);
                std::memcpy(out + 2 * x, &v16, 2);
                break;
            }
            case PixelMode::LA: {
                unsigned a = sampleAt(in, s + 1, bits), v = sampleAt(in, s, bits);
                if (associated) v = a == 0 ? 0 : std::min(v * ((1u << bits) - 1) / a, (1u << bits) - 1);
                v = to8Bit(v, bits);
                out[2 * x] = static_cast<std::uint8_t>(inverted ? 255 - v : v);
                out[2 * x + 1] = to8Bit(a, bits);
                break;
            }
            case PixelMode::P: out[x] = static_cast<std::uint8_t>(sampleAt(in, s, bits)); break;
            case PixelMode::RGB:
                for (int c = 0; c < 3; ++c) out[3 * x + c] = to8Bit(sampleAt(in, s + c, bits), bits);
                break;
            case PixelMode::RGBA: {
                const std::uint8_t a = to8Bit(sampleAt(in, s + 3, bits), bits);
                for (int c = 0; c < 3; ++c) {
                    const std::uint8_t v = to8Bit(sampleAt(in, s + c, bits), bits);
                    out[4 * x + c] = associated ? unpremultiply(v, a) : v;
                }
                out[4 * x + 3] = a;
                break;
            }
            case PixelMode::CMYK:
                for (int c = 0; c < 4; ++c) out[4 * x + c] = to8Bit(sampleAt(in, s + c, bits), bits);
                break;
            case PixelMode::I:
            case PixelMode::F: break;  // converted above
        }
    }
}

// A second handle on the same bytes, for reading one plane's rows beside
// another's: libtiff restarts a strip whenever the plane it reads changes.
struct PlaneHandle {
    TiffMemory memory;
    TiffHandle tif;
};

// Rows of some planes of a page in strips: a whole strip of each plane at a
// time, or, from strips too large for that, a band of rows at a time, each
// plane but the first through a handle of its own.
class StripRows {
public:
    StripRows(TIFF* tif, const TiffMemory& memory, const std::vector<std::uint16_t>& planes, bool whole,
              std::uint32_t rowsPerStrip, std::uint32_t bandRows, std::uint64_t scanline)
        : tif_(tif), memory_(memory), planes_(planes), whole_(whole), scanline_(scanline),
          tifs_(planes.size(), tif), memories_(planes.size(), &memory), buffers_(planes.size()), at_(planes.size()) {
        for (std::size_t i = 1; i < planes_.size() && !whole_; ++i) {
            auto handle = std::make_unique<PlaneHandle>();
            handle->memory.input = memory.input;
            handle->memory.size = memory.size;
            handle->tif = openTiff("memory", "r", &handle->memory, handle->memory.messages, memoryRead, memoryWrite,
                                   memorySeek, memorySize, memoryMap);
            if (!handle->tif) throw readFailure(handle->memory, "cannot open the picture again");
            tifs_[i] = handle->tif.get();
            memories_[i] = &handle->memory;
            handles_.push_back(std::move(handle));
        }
        const auto bytes = static_cast<std::size_t>(whole_ ? TIFFVStripSize64(tif, rowsPerStrip) : scanline * bandRows);
        for (auto& buffer : buffers_) buffer.resize(bytes);
    }

    // Decodes the strip of each plane that starts at row `first`, `rows` rows
    // long; rows of large strips are read as they are asked for.
    void readStrip(std::uint32_t first, std::uint32_t rows) {
        if (!whole_) return;
        const auto wanted = static_cast<tmsize_t>(TIFFVStripSize64(tif_, rows));
        for (std::size_t i = 0; i < planes_.size(); ++i)
            if (TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, first, planes_[i]), buffers_[i].data(), wanted) !=
                wanted)
                throw readFailure(memory_, "image file is truncated");
    }

    // Rows [y, y + rows) of each plane, in the strip that starts at row `first`.
    const std::vector<std::uint8_t*>& rows(std::uint32_t first, std::uint32_t y, std::uint32_t rows) {
        for (std::size_t i = 0; i < planes_.size(); ++i) {
            if (whole_) {
                at_[i] = buffers_[i].data() + (y - first) * scanline_;
                continue;
            }
            at_[i] = buffers_[i].data();
            for (std::uint32_t r = 0; r < rows; ++r)
                if (TIFFReadScanline(tifs_[i], at_[i] + r * scanline_, y + r, planes_[i]) < 0)
                    throw readFailure(*memories_[i], "image file is truncated");
        }
        return at_;
    }

private:
    TIFF* tif_;
    const TiffMemory& memory_;
    const std::vector<std::uint16_t>& planes_;
    const bool whole_;
    const std::uint64_t scanline_;
    std::vector<std::unique_ptr<PlaneHandle>> handles_;
    std::vector<TIFF*> tifs_;
    std::vector<const TiffMemory*> memories_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::vector<std::uint8_t*> at_;
};

// The planes a mode's samples lie in: the one plane of contiguous samples,
// else one plane for each band of the mode (grey or colour, then alpha),
// further samples left out as they are from contiguous pixels.
std::vector<std::uint16_t> nativePlanes(const TiffLayout& l, PixelMode mode) {
    std::vector<std::uint16_t> planes = {0};
    if (l.planar == PLANARCONFIG_SEPARATE)
        for (int p = 1; p < std::min<int>(l.samples, bandCount(mode)); ++p) planes.push_back(static_cast<std::uint16_t>(p));
    return planes;
}

// Rows of stored samples into pixels of the picture: contiguous samples as
// they are, samples of separate planes (8 or 16 bits, as every mode of more
// than one band has them) interleaved first.
class RowConverter {
public:
    RowConverter(const TiffLayout& l, PixelMode mode, std::size_t planes) : layout_(l), mode_(mode), planes_(planes) {
        if (planes_ == 1) return;
        if (l.bits != 8 && l.bits != 16) throw PictureError("cannot read TIFF data: separate planes of " +
                                                            std::to_string(l.bits) + "-bit samples");
        layout_.samples = static_cast<std::uint16_t>(planes_);
        pixels_.resize(std::size_t{l.width} * planes_ * (l.bits / 8));
    }

    // `count` pixels from the start of each plane's row.
    void convert(const std::vector<std::uint8_t*>& rows, std::uint8_t* out, std::size_t count) {
        if (planes_ == 1) {
            convertPixels(layout_, mode_, rows[0], out, count);
            return;
        }
        for (std::size_t p = 0; p < planes_; ++p) {
            const std::uint8_t* in = rows[p];
            if (layout_.bits == 8) {
                for (std::size_t x = 0; x < count; ++x) pixels_[x * planes_ + p] = in[x];
            } else {
                for (std::size_t x = 0; x < count; ++x) std::memcpy(&pixels_[(x * planes_ + p) * 2], in + 2 * x, 2);
            }
        }
        convertPixels(layout_, mode_, pixels_.data(), out, count);
    }

private:
    TiffLayout layout_;
    const PixelMode mode_;
    const std::size_t planes_;
    std::vector<std::uint8_t> pixels_;
};

// Strips of up to this many decoded bytes (of every plane read) are read
// whole: libtiff decodes a whole strip faster (deflate goes to libdeflate),
// and its JBIG codec decodes nothing less. Larger ones are read a row at a
// time, so that a strip that claims many more rows than its few bytes hold
// fails at its first row having cost one row, not a copy of the picture.
constexpr std::uint64_t kWholeStripBytes = std::uint64_t{4} << 20;

void readStrips(TIFF* tif, const TiffLayout& l, PixelMode mode, const TiffMemory& memory, Picture& picture) {
    const std::vector<std::uint16_t> planes = nativePlanes(l, mode);
    const std::uint64_t scanline = TIFFScanlineSize64(tif);
    if (scanline == 0) throw readFailure(memory, "invalid row size");
    std::uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, l.height);
    const bool wholeStrips =
        l.compression == COMPRESSION_JBIG || rowsPerStrip * scanline * planes.size() <= kWholeStripBytes;
    StripRows source(tif, memory, planes, wholeStrips, rowsPerStrip, 1, scanline);
    RowConverter converter(l, mode, planes.size());
    for (std::uint32_t first = 0; first < l.height; first += rowsPerStrip) {
        const std::uint32_t stripRows = std::min(rowsPerStrip, l.height - first);
        source.readStrip(first, stripRows);
        for (std::uint32_t y = first; y < first + stripRows; ++y)
            converter.convert(source.rows(first, y, 1), picture.row(static_cast<int>(y)), l.width);
    }
}

// Decodes the tile at (x, y) of each of `planes` into `tiles`, each of
// the tile's full size.
void readTilePlanes(TIFF* tif, std::uint32_t x, std::uint32_t y, const std::vector<std::uint16_t>& planes,
                    std::vector<std::vector<std::uint8_t>>& tiles, const TiffMemory& memory) {
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const auto bytes = static_cast<tmsize_t>(tiles[i].size());
        if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, planes[i]), tiles[i].data(), bytes) != bytes)
            throw readFailure(memory, "image file is truncated");
    }
}

// A tile at a time (of each plane), each into its place in the picture.
void readTiles(TIFF* tif, const TiffLayout& l, PixelMode mode, const TiffMemory& memory, Picture& picture) {
    const std::vector<std::uint16_t> planes = nativePlanes(l, mode);
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const std::uint64_t pixelBits =
        static_cast<std::uint64_t>(l.bits) * (l.planar == PLANARCONFIG_SEPARATE ? 1 : l.samples);
    if ((tileWidth * pixelBits) % 8 != 0) throw readFailure(memory, "unsupported tile size");
    const std::uint64_t tileBytes = TIFFTileSize64(tif);
    const std::uint64_t tileRowBytes = TIFFTileRowSize64(tif);
    if (tileBytes == 0 || tileRowBytes == 0 || tileRowBytes * tileHeight > tileBytes)
        throw readFailure(memory, "invalid tile size");
    const auto pixelBytes = static_cast<std::size_t>(bytesPerPixel(mode));
    std::vector<std::vector<std::uint8_t>> tiles(planes.size(), std::vector<std::uint8_t>(tileBytes));
    std::vector<std::uint8_t*> at(planes.size());
    RowConverter converter(l, mode, planes.size());
    for (std::uint32_t y = 0; y < l.height; y += tileHeight) {
        for (std::uint32_t x = 0; x < l.width; x += tileWidth) {
            readTilePlanes(tif, x, y, planes, tiles, memory);
            const std::uint32_t columns = std::min(tileWidth, l.width - x);
            const std::uint32_t rows = std::min(tileHeight, l.height - y);
            for (std::uint32_t r = 0; r < rows; ++r) {
                for (std::size_t i = 0; i < planes.size(); ++i) at[i] = tiles[i].data() + r * tileRowBytes;
                converter.convert(at, picture.row(static_cast<int>(y + r)) + x * pixelBytes, columns);
            }
        }
    }
}

Picture readNative(TIFF* tif, const TiffLayout& l, PixelMode mode, const TiffMemory& memory) {
    Picture picture(static_cast<int>(l.width), static_cast<int>(l.height), mode);
    if (mode == PixelMode::P) picture.palette = readColormap(tif, l.bits, memory);
    if (TIFFIsTiled(tif))
        readTiles(tif, l, mode, memory, picture);
    else
        readStrips(tif, l, mode, memory, picture);
    return picture;
}

// ---- libtiff's RGBA reader ----------------------------------------------------

// `rows` rows of `columns` RGBA pixels from libtiff, alpha-premultiplied,
// into the picture from (x, y) on.
void storeRgba(const std::vector<std::uint32_t>& band, std::uint32_t columns, std::uint32_t rows, std::uint32_t x,
               std::uint32_t y, Picture& picture) {
    const bool alpha = picture.mode == PixelMode::RGBA;
    const int channels = alpha ? 4 : 3;
    const std::uint32_t* in = band.data();
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint8_t* out = picture.row(static_cast<int>(y + r)) + std::size_t{x} * channels;
        for (std::uint32_t i = 0; i < columns; ++i, out += channels) {
            const std::uint32_t p = *in++;
            const auto a = static_cast<std::uint8_t>(TIFFGetA(p));
            out[0] = static_cast<std::uint8_t>(TIFFGetR(p));
            out[1] = static_cast<std::uint8_t>(TIFFGetG(p));
            out[2] = static_cast<std::uint8_t>(TIFFGetB(p));
            if (alpha) {
                for (int c = 0; c < 3; ++c) out[c] = unpremultiply(out[c], a);
                out[3] = a;
            }
        }
    }
}

// Rows of RGBA converted at a time: a band of about this many bytes, as
// RGBA and as stored samples of every plane together.
constexpr std::uint64_t kRgbaBandBytes = std::uint64_t{4} << 20;

// The planes that the reader's conversion takes: grey or colour, then alpha (or black).
std::vector<std::uint16_t> rgbaPlanes(const TIFFRGBAImage& image) {
    std::vector<std::uint16_t> planes = {0};
    const bool grey = image.photometric == PHOTOMETRIC_MINISWHITE || image.photometric == PHOTOMETRIC_MINISBLACK ||
                      image.photometric == PHOTOMETRIC_PALETTE;
    const std::uint16_t colours = grey ? 1 : 3;
    if (!image.isContig) {
        for (std::uint16_t p = 1; p < colours; ++p) planes.push_back(p);
        if (image.alpha) planes.push_back(colours);
    }
    return planes;
}

// Rows that subsampled YCbCr comes in together (1 for any other layout).
std::uint16_t ycbcrRows(const TIFFRGBAImage& image, TIFF* tif) {
    std::uint16_t hSampling = 1, vSampling = 1;
    if (image.photometric == PHOTOMETRIC_YCBCR)
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &hSampling, &vSampling);
    return std::max<std::uint16_t>(vSampling, 1);
}

// Turns `rows` rows of `columns` pixels of stored samples (a pointer for
// each plane) into RGBA with the reader's own routine; `skew` pixels of
// each stored row are passed over after the `columns`.
void convertToRgba(TIFFRGBAImage& image, std::vector<std::uint32_t>& band, std::uint32_t columns, std::uint32_t rows,
                   std::int32_t skew, const std::vector<std::uint8_t*>& at) {
    if (image.isContig) {
        image.put.contig(&image, band.data(), 0, 0, columns, rows, skew, 0, at[0]);
    } else {
        // Grey is taken as red, green and blue alike.
        const bool colour = at.size() >= 3;
        const std::size_t alpha = colour ? 3 : 1;
        image.put.separate(&image, band.data(), 0, 0, columns, rows, skew, 0, at[0], at[colour ? 1 : 0],
                           at[colour ? 2 : 0], image.alpha ? at[alpha] : nullptr);
    }
}

// Tiles as libtiff's reader takes them, but each tile, once decoded (each
// plane of it), is converted a band of its rows at a time: the reader would
// convert a whole row of tiles at once, a copy of the picture as RGBA when
// the tiles are as tall as the picture.
void readRgbaTiles(TIFFRGBAImage& image, TIFF* tif, const TiffLayout& l, const TiffMemory& memory,
                   Picture& picture) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const std::uint64_t tileBytes = TIFFTileSize64(tif);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes == 0) throw readFailure(memory, "invalid tile size");
    const std::vector<std::uint16_t> planes = rgbaPlanes(image);
    const std::uint16_t blockRows = ycbcrRows(image, tif);
    std::uint32_t bandRows = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(kRgbaBandBytes / (std::uint64_t{tileWidth} * 4), 1, tileHeight));
    bandRows = std::max<std::uint32_t>(bandRows / blockRows * blockRows, blockRows);

    std::vector<std::vector<std::uint8_t>> tiles(planes.size(), std::vector<std::uint8_t>(tileBytes));
    std::vector<std::uint8_t*> at(planes.size());
    std::vector<std::uint32_t> band(std::size_t{tileWidth} * bandRows);
    for (std::uint32_t y = 0; y < l.height; y += tileHeight) {
        for (std::uint32_t x = 0; x < l.width; x += tileWidth) {
            readTilePlanes(tif, x, y, planes, tiles, memory);
            const std::uint32_t columns = std::min(tileWidth, l.width - x);
            const std::uint32_t rows = std::min(tileHeight, l.height - y);
            for (std::uint32_t r = 0; r < rows; r += bandRows) {
                const std::uint32_t count = std::min(bandRows, rows - r);
                // Where row r starts: whole blocks of subsampled rows before it.
                const std::uint64_t offset = TIFFVTileSize64(tif, r);
                for (std::size_t i = 0; i < planes.size(); ++i) at[i] = tiles[i].data() + offset;
                convertToRgba(image, band, columns, count, static_cast<std::int32_t>(tileWidth - columns), at);
                storeRgba(band, columns, count, x, y + r, picture);
            }
        }
    }
}

// Strips as libtiff's reader takes them, but a band of rows at a time: it
// would decode each strip whole, however large it claims to be. Rows come
// from strips of up to kRgbaBandBytes read whole, or a row at a time from
// larger ones; codecs that decode whole strips only (old-style JPEG, JBIG)
// and subsampled YCbCr are read a strip at a time, within the budget. The
// reader's own conversion routine then turns each band into RGBA.
void readRgbaStrips(TIFFRGBAImage& image, TIFF* tif, const TiffLayout& l, const TiffMemory& memory,
                    Picture& picture) {
    const std::vector<std::uint16_t> planes = rgbaPlanes(image);
    const std::uint16_t vSampling = ycbcrRows(image, tif);
    std::uint32_t rowsPerStrip = l.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, l.height);
    const std::uint64_t scanline = TIFFScanlineSize64(tif);  // as the conversion set it up
    const std::uint64_t stripBytes = TIFFVStripSize64(tif, rowsPerStrip);
    if (scanline == 0 || stripBytes == 0) throw readFailure(memory, "invalid row size");
    // A strip holds no more than the picture does, whatever its layout.
    const bool wholeOnly = l.compression == COMPRESSION_OJPEG || l.compression == COMPRESSION_JBIG || vSampling > 1;
    const bool whole = wholeOnly || stripBytes * planes.size() <= kRgbaBandBytes;

    const std::uint64_t bandRowBytes = std::uint64_t{l.width} * 4 + (whole ? 0 : scanline * planes.size());
    std::uint32_t bandRows = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(kRgbaBandBytes / bandRowBytes, 1, rowsPerStrip));
    bandRows = std::max<std::uint32_t>(bandRows / vSampling * vSampling, vSampling);

    StripRows source(tif, memory, planes, whole, rowsPerStrip, bandRows, scanline);
    std::vector<std::uint32_t> band(static_cast<std::size_t>(l.width) * bandRows);
    for (std::uint32_t first = 0; first < l.height; first += rowsPerStrip) {
        const std::uint32_t stripRows = std::min(rowsPerStrip, l.height - first);
        source.readStrip(first, stripRows);
        for (std::uint32_t y = first; y < first + stripRows; y += bandRows) {
            const std::uint32_t rows = std::min(bandRows, first + stripRows - y);
            convertToRgba(image, band, l.width, rows, 0, source.rows(first, y, rows));
            storeRgba(band, l.width, rows, 0, y, picture);
        }
    }
}

// libtiff's general reader: any photometric and compression it knows, as RGBA.
Picture readThroughRgba(TIFF* tif, const TiffLayout& l, const TiffMemory& memory) {
    char why[1024] = {0};
    if (!TIFFRGBAImageOK(tif, why)) throw PictureError(std::string("cannot read TIFF data: ") + why);
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tif, 1, why)) throw PictureError(std::string("cannot read TIFF data: ") + why);
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> end(&image, TIFFRGBAImageEnd);
    const bool alpha = l.extraCount > 0;
    Picture picture(static_cast<int>(l.width), static_cast<int>(l.height), alpha ? PixelMode::RGBA : PixelMode::RGB);
    if (TIFFIsTiled(tif))
        readRgbaTiles(image, tif, l, memory, picture);
    else
        readRgbaStrips(image, tif, l, memory, picture);
    return picture;
}

std::vector<std::uint8_t> readIccProfile(TIFF* tif) {
    std::uint32_t size = 0;
    const void* profile = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &size, &profile) || !profile || size == 0) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(profile);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

// Rows of the picture as TIFF stores them: the samples as they are, "1"
// packed eight pixels a byte.
struct StoredRows {
    std::uint16_t bits = 8;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::size_t stride = 0;
};

StoredRows storedRows(const Picture& picture) {
    StoredRows r;
    r.stride = picture.rowBytes();
    switch (picture.mode) {
        case PixelMode::Bilevel:
            r.bits = 1;
            r.stride = (static_cast<std::size_t>(picture.width) + 7) / 8;
            break;
        case PixelMode::I16: r.bits = 16; break;
        case PixelMode::I:
            r.bits = 32;
            r.sampleFormat = SAMPLEFORMAT_INT;
            break;
        case PixelMode::F:
            r.bits = 32;
            r.sampleFormat = SAMPLEFORMAT_IEEEFP;
            break;
        default: break;
    }
    return r;
}

// Separate planes went through libtiff's RGBA reader, which gives RGB or
// RGBA, before they were read sample by sample. Where that reader can read
// them, CMYK, palette and grey planes stay with it, so that they convert to
// every format they converted to; grey and alpha is read sample by sample,
// which keeps the colour under transparency, and widened (widensGreyAlpha).
bool keepsRgbaReader(TIFF* tif, const TiffLayout& l, PixelMode mode) {
    if (l.planar != PLANARCONFIG_SEPARATE || mode == PixelMode::RGB || mode == PixelMode::RGBA ||
        mode == PixelMode::LA || wideGreyMode(l))
        return false;
    char why[1024];
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageOK(tif, why) || !TIFFRGBAImageBegin(&image, tif, 0, why)) return false;
    TIFFRGBAImageEnd(&image);
    return true;
}

// The mode a page is read into sample by sample, or nothing for the RGBA reader.
std::optional<PixelMode> readingMode(TIFF* tif, const TiffLayout& l) {
    const std::optional<PixelMode> mode = nativeMode(l);
    if (mode && keepsRgbaReader(tif, l, *mode)) return std::nullopt;
    return mode;
}

// Grey and alpha to RGBA in place, from the last pixel back.
void widenGreyAlpha(Picture& picture) {
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    picture.data.resize(pixels * 4);
    std::uint8_t* const data = picture.data.data();
    for (std::size_t i = pixels; i-- > 0;) {
        const std::uint8_t grey = data[2 * i];
        const std::uint8_t alpha = data[2 * i + 1];
        data[4 * i] = data[4 * i + 1] = data[4 * i + 2] = grey;
        data[4 * i + 3] = alpha;
    }
    picture.mode = PixelMode::RGBA;
}

// Grey and alpha came out of libtiff's RGBA reader as RGBA where it was 16
// bits deep or in separate planes; read sample by sample, it still comes out
// so, and converts to every format it converted to (BMP takes no LA).
bool widensGreyAlpha(const TiffLayout& l, PixelMode mode) {
    return mode == PixelMode::LA && (l.planar == PLANARCONFIG_SEPARATE || l.bits == 16);
}

}  // namespace

Picture decodeTiff(const std::uint8_t* data, std::size_t size) {
    TiffMemory memory;
    memory.input = data;
    memory.size = size;
    TiffHandle tif =
        openTiff("memory", "r", &memory, memory.messages, memoryRead, memoryWrite, memorySeek, memorySize, memoryMap);
    if (!tif) throw readFailure(memory, "not a TIFF file");

    TiffLayout layout = readLayout(tif.get(), memory);
    checkPictureSize(layout.width, layout.height);
    checkCompression(layout);
    checkStripData(tif.get(), layout, size, memory);
    const bool tiled = TIFFIsTiled(tif.get()) != 0;
    if (tiled) checkTileSize(tif.get(), layout, memory);
    if (layout.compression == COMPRESSION_JPEG) checkTiffJpegStreams(tif.get(), data, size);
    if (layout.compression == COMPRESSION_JPEG && layout.photometric == PHOTOMETRIC_YCBCR &&
        layout.planar == PLANARCONFIG_CONTIG) {
        // libjpeg converts to RGB for us (contiguous samples only).
        if (!TIFFSetField(tif.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
            throw readFailure(memory, "cannot convert YCbCr");
        layout.photometric = PHOTOMETRIC_RGB;
    }
    const std::optional<PixelMode> mode = readingMode(tif.get(), layout);
    // Separate planes are read together: those of the mode's bands, or up
    // to four through libtiff's RGBA reader.
    const std::uint64_t planes = layout.planar != PLANARCONFIG_SEPARATE ? 1
                                 : mode ? nativePlanes(layout, *mode).size()
                                        : std::min<std::uint16_t>(layout.samples, 4);
    const std::uint64_t budget =
        decodeBudget(layout, mode ? *mode : layout.extraCount > 0 ? PixelMode::RGBA : PixelMode::RGB);
    if (tiled) {
        checkDecodeUnit(TIFFTileSize64(tif.get()) * planes, budget, "a tile");
        checkTileTotal(tif.get(), layout, planes);
    } else {
        checkDecodeUnit(TIFFScanlineSize64(tif.get()) * planes, budget, "a row");
    }
    Picture picture = mode ? readNative(tif.get(), layout, *mode, memory) : readThroughRgba(tif.get(), layout, memory);
    if (widensGreyAlpha(layout, picture.mode)) widenGreyAlpha(picture);
    picture.iccProfile = readIccProfile(tif.get());
    return picture;
}

void encodeTiff(const Picture& picture, ByteSink& out) {
    TiffSinkFile file(out);
    TiffHandle tif = openTiff("output", "w", &file, file.messages, sinkRead, sinkWrite, sinkSeek, sinkSize, noMap);
    auto failure = [&file]() {
        file.abandoned = true;
        if (file.error) std::rethrow_exception(file.error);  // the sink's own error says most
        return PictureError("cannot write TIFF: " + (file.messages.firstError.empty() ? std::string("libtiff failed")
                                                                                     : file.messages.firstError));
    };
    if (!tif) throw failure();

    const StoredRows stored = storedRows(picture);
    const auto samples = static_cast<std::uint16_t>(bandCount(picture.mode));
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool alpha = false;
    switch (picture.mode) {
        case PixelMode::LA: alpha = true; break;
        case PixelMode::P: photometric = PHOTOMETRIC_PALETTE; break;  // per-index alpha has no place in TIFF
        case PixelMode::RGB: photometric = PHOTOMETRIC_RGB; break;
        case PixelMode::RGBA:
            photometric = PHOTOMETRIC_RGB;
            alpha = true;
            break;
        case PixelMode::CMYK: photometric = PHOTOMETRIC_SEPARATED; break;
        default: break;  // grey of some depth
    }
    TIFF* t = tif.get();
    // Strips of about 64 KiB, as common readers and writers use.
    const auto rowsPerStrip = static_cast<std::uint32_t>(
        std::clamp<std::size_t>(65536 / stored.stride, 1, static_cast<std::size_t>(picture.height)));

    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width)) &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height)) &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, stored.bits) && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples) &&
              TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, stored.sampleFormat) &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric) &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (ok && alpha) {
        const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
        ok = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (ok && picture.mode == PixelMode::CMYK) ok = TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    std::vector<std::uint16_t> colormap;
    if (ok && picture.mode == PixelMode::P) {
        colormap.assign(3 * 256, 0);  // red, green and blue maps one after another
        const std::size_t entries = std::min<std::size_t>(picture.palette.size() / 3, 256);
        for (std::size_t i = 0; i < entries; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                colormap[c * 256 + i] = static_cast<std::uint16_t>(picture.palette[3 * i + c] * 257);
        ok = TIFFSetField(t, TIFFTAG_COLORMAP, colormap.data(), colormap.data() + 256, colormap.data() + 512);
    }
    if (ok && !picture.iccProfile.empty()) {
        if (picture.iccProfile.size() > std::numeric_limits<std::uint32_t>::max()) {
            file.abandoned = true;
            throw PictureError("cannot write TIFF: colour profile too large");
        }
        ok = TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(picture.iccProfile.size()),
                          picture.iccProfile.data());
    }
    if (!ok) throw failure();

    // Uncompressed strips go out as they are stored in the picture, in the
    // file's byte order (the machine's, which libtiff chose); only "1" is
    // packed first, a strip at a time.
    std::vector<std::uint8_t> packed;
    for (std::uint32_t first = 0, strip = 0; first < static_cast<std::uint32_t>(picture.height);
         first += rowsPerStrip, ++strip) {
        const std::uint32_t rows = std::min(rowsPerStrip, static_cast<std::uint32_t>(picture.height) - first);
        const std::size_t bytes = stored.stride * rows;
        const std::uint8_t* data = picture.row(static_cast<int>(first));
        if (picture.mode == PixelMode::Bilevel) {
            packed.assign(bytes, 0);
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::uint8_t* s = picture.row(static_cast<int>(first + r));
                std::uint8_t* d = packed.data() + r * stored.stride;
                for (int x = 0; x < picture.width; ++x)
                    if (s[x]) d[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
            }
            data = packed.data();
        }
        // libtiff only reads raw strip data.
        if (TIFFWriteRawStrip(t, strip, const_cast<std::uint8_t*>(data), static_cast<tmsize_t>(bytes)) !=
            static_cast<tmsize_t>(bytes))
            throw failure();
    }
    if (!TIFFWriteDirectory(t)) throw failure();
    tif.reset();
    if (file.error || !file.messages.firstError.empty()) throw failure();
}

}  // namespace imaging::codec
