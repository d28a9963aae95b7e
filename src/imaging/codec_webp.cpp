// WEBP through libwebp. Reading goes through the demuxer so that animated
// files give their first frame; writing is lossy, from RGB or RGBA. A colour
// profile is read from the ICCP chunk and written back through the muxer.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "imaging/codecs.h"
#include "imaging/cpu_count.h"
#include "imaging/icc_profile.h"
#include "imaging/run_tasks.h"
#include "imaging/wide_grey.h"

namespace imaging::codec {

namespace {

// Turns a libwebp decode status into the text that follows "cannot read WEBP data: " in thrown
// errors; any status not listed, VP8_STATUS_OK included, reads "unknown error".
const char* decodeStatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "suspended";
        case VP8_STATUS_USER_ABORT: return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "image file is truncated";
        default: return "unknown error";
    }
}

// Turns the encoder's error code into the text after "cannot write WEBP: "; both memory errors
// share one message, as do the two partition overflows, and anything else reads "encoder error".
const char* encodeErrorText(WebPEncodingError error) {
    switch (error) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory";
        case VP8_ENC_ERROR_BAD_DIMENSION: return "picture too large for WEBP (at most 16383 pixels a side)";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
        case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "partition too large";
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "file too big";
        default: return "encoder error";
    }
}

// Lets unique_ptr delete the demuxer on every exit from decodeWebp, throws included.
struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// Releases the frame iterator when the guard leaves scope; it is declared only after the iterator
// is filled, so every later throw still releases it.
struct IteratorGuard {
    WebPIterator* iterator;
    ~IteratorGuard() { WebPDemuxReleaseIterator(iterator); }
};

// Releases the chunk iterator once the profile bytes have been copied out.
struct ChunkIteratorGuard {
    WebPChunkIterator* iterator;
    ~ChunkIteratorGuard() { WebPDemuxReleaseChunkIterator(iterator); }
};

// The ICCP chunk of an extended file, if it has one.
std::vector<std::uint8_t> iccProfileOf(WebPDemuxer* demux) {
    // Without the ICCP bit in the format flags, no chunk is looked up and the profile is empty.
    if (!(WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG)) return {};
    WebPChunkIterator chunk;
    // Index 1 asks for the first ICCP chunk; a flag set without a chunk gives an empty profile,
    // not an error.
    if (!WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) return {};
    ChunkIteratorGuard guard{&chunk};
    // The bytes are copied while the iterator is still held, because chunk.chunk points into the
    // demuxed data; the guard releases it only after the return value is built.
    return std::vector<std::uint8_t>(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
}

struct MuxDeleter {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

// Starts zeroed, so clearing it is harmless when assembly fails before filling it.
struct WebpDataGuard {
    WebPData data;
    ~WebpDataGuard() { WebPDataClear(&data); }
};

// The encoded picture with an ICCP chunk, as the muxer lays it out (a VP8X
// header with the profile flag before the image).
void writeWithProfile(const WebPMemoryWriter& encoded, const std::vector<std::uint8_t>& profile, ByteSink& out) {
    std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
    if (!mux) throw PictureError("cannot write WEBP: out of memory");
    // With copy_data 0, the muxer keeps pointers to the encoder's memory and the profile rather
    // than copies, so both must stay alive until assembly; the caller holds them.
    const WebPData image{encoded.mem, encoded.size};
    const WebPData icc{profile.data(), profile.size()};
    WebpDataGuard assembled{};
    // The three steps run in order and stop at the first failure, and every failure gives the same
    // message.
    if (WebPMuxSetImage(mux.get(), &image, 0) != WEBP_MUX_OK || WebPMuxSetChunk(mux.get(), "ICCP", &icc, 0) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &assembled.data) != WEBP_MUX_OK)
        throw PictureError("cannot write WEBP: cannot add the colour profile");
    out.write(assembled.data.bytes, assembled.data.size);
}

// Decodes one frame's bitstream into caller-owned RGB or RGBA memory.
void decodeFrame(const WebPData& fragment, WEBP_CSP_MODE colorspace, std::uint8_t* out, int stride, std::size_t size) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) throw PictureError("cannot read WEBP data: library version mismatch");
    config.output.colorspace = colorspace;
    // External memory makes the decoder write straight into `out` with the given stride; `size`
    // must cover the stride times the frame's rows.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = stride;
    config.output.u.RGBA.size = size;
    const VP8StatusCode status = WebPDecode(fragment.bytes, fragment.size, &config);
    // Freed before the status is checked, so nothing the decoder allocated is left behind when
    // this throws.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) throw PictureError(std::string("cannot read WEBP data: ") + decodeStatusText(status));
}

// Naive CMYK to RGB with rounding: R = (255 - C) * (255 - K) / 255.
std::uint8_t inkToLight(std::uint8_t ink, std::uint8_t black) {
    const int lightOfBlack = 255 - black;
    // Rounded division by 255 of ink times light. For ink 128 and black 0: t = 32768, (128 +
    // 32768) >> 8 = 128, and the result is 255 - 128 = 127. Full ink 255 gives 0.
    const int t = ink * lightOfBlack + 128;
    return static_cast<std::uint8_t>(lightOfBlack - (((t >> 8) + t) >> 8));
}

// The picture as packed RGB or RGBA (4 bytes when `withAlpha`).
std::vector<std::uint8_t> toRgbOrRgba(const Picture& picture, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<std::uint8_t> out(count * channels);
    const std::uint8_t* in = picture.data.data();
    // Palette entries are RGB triples. An index at or past the last entry stays black, and an
    // index with no paletteAlpha entry stays opaque.
    const std::size_t paletteEntries = picture.palette.size() / 3;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t r = 0, g = 0, b = 0, a = 255;
        switch (picture.mode) {
            case PixelMode::Bilevel:
            // Bilevel samples are read as bytes, the same way as L.
            case PixelMode::L: r = g = b = in[i]; break;
            case PixelMode::LA:
                r = g = b = in[2 * i];
                a = in[2 * i + 1];
                break;
            case PixelMode::I16: {
                std::uint16_t v;
                // memcpy reads the sample in host byte order without an aligned load; only the
                // high byte is kept, so 0x1234 becomes 0x12.
                std::memcpy(&v, in + 2 * i, 2);
                r = g = b = static_cast<std::uint8_t>(v >> 8);
                break;
            }
            case PixelMode::I: {  // clipped to 0 .. 255
                std::int32_t v;
                std::memcpy(&v, in + 4 * i, 4);
                r = g = b = clippedByte(v);
                break;
            }
            case PixelMode::F: {  // clipped and truncated, by way of L
                float v;
                std::memcpy(&v, in + 4 * i, 4);
                r = g = b = truncatedByte(v);
                break;
            }
            case PixelMode::P: {
                const std::size_t index = in[i];
                if (index < paletteEntries) {
                    r = picture.palette[3 * index];
                    g = picture.palette[3 * index + 1];
                    b = picture.palette[3 * index + 2];
                }
                if (index < picture.paletteAlpha.size()) a = picture.paletteAlpha[index];
                break;
            }
            case PixelMode::RGB:
                r = in[3 * i];
                g = in[3 * i + 1];
                b = in[3 * i + 2];
                break;
            case PixelMode::RGBA:
                r = in[4 * i];
                g = in[4 * i + 1];
                b = in[4 * i + 2];
                a = in[4 * i + 3];
                break;
            case PixelMode::CMYK:
                // The K byte darkens all three channels; C = 128 with K = 0 gives R = 127, and K =
                // 255 makes every channel 0.
                r = inkToLight(in[4 * i], in[4 * i + 3]);
                g = inkToLight(in[4 * i + 1], in[4 * i + 3]);
                b = inkToLight(in[4 * i + 2], in[4 * i + 3]);
                break;
        }
        // Each pixel takes 3 or 4 bytes; the alpha worked out above is dropped when `withAlpha` is
        // false.
        std::uint8_t* o = out.data() + i * channels;
        o[0] = r;
        o[1] = g;
        o[2] = b;
        if (withAlpha) o[3] = a;
    }
    return out;
}

struct PictureGuard {
    WebPPicture* picture;
    ~PictureGuard() { WebPPictureFree(picture); }
};

struct WriterGuard {
    WebPMemoryWriter* writer;
    ~WriterGuard() { WebPMemoryWriterClear(writer); }
};

// ---- import -------------------------------------------------------------------

// The encoder codes from Y, U and V planes (and A), which the library's import
// computes on one thread, two rows at a time, each pair on its own: alpha
// decides per pair how U and V are averaged, and a pair without transparency
// is averaged as in an opaque picture. So bands that start on even rows,
// imported one by one and copied into place, give the very planes of a whole
// import, on as many threads as there are cores.
constexpr int kImportBandRows = 64;

// Stops at the first alpha below 255, so a fully opaque picture is read to the end before false is
// returned.
bool anyTranslucent(const std::uint8_t* rgba, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i)
        if (rgba[4 * i + 3] != 255) return true;
    return false;
}

// Imports `rows` rows starting at `first` into a temporary picture of the same width, then copies
// its planes into `whole`. `first` must be even so the band's chroma lands at row first / 2: a
// band starting at row 128 fills chroma from row 64.
bool importBand(WebPPicture& whole, const std::uint8_t* pixels, int channels, int first, int rows) {
    const int width = whole.width;
    const int stride = width * channels;
    WebPPicture band;
    if (!WebPPictureInit(&band)) return false;
    PictureGuard guard{&band};
    band.width = width;
    band.height = rows;
    const std::uint8_t* start = pixels + static_cast<std::size_t>(first) * stride;
    if (!(channels == 4 ? WebPPictureImportRGBA(&band, start, stride) : WebPPictureImportRGB(&band, start, stride)))
        return false;
    const auto copyRows = [](std::uint8_t* to, int toStride, const std::uint8_t* from, int fromStride, int count,
                             int bytes) {
        for (int r = 0; r < count; ++r)
            std::memcpy(to + static_cast<std::size_t>(r) * toStride, from + static_cast<std::size_t>(r) * fromStride,
                        static_cast<std::size_t>(bytes));
    };
    copyRows(whole.y + static_cast<std::size_t>(first) * whole.y_stride, whole.y_stride, band.y, band.y_stride, rows,
             width);
    // An odd last band still gets its own chroma row: 37 luma rows give 19 chroma rows, the last
    // made from one luma row, just as at the bottom of a whole import.
    const int uvRows = (rows + 1) / 2, uvWidth = (width + 1) / 2;
    const std::size_t uvAt = static_cast<std::size_t>(first / 2) * whole.uv_stride;
    copyRows(whole.u + uvAt, whole.uv_stride, band.u, band.uv_stride, uvRows, uvWidth);
    copyRows(whole.v + uvAt, whole.uv_stride, band.v, band.uv_stride, uvRows, uvWidth);
    // `whole` has an alpha plane only when some pixel is translucent; a band whose own import made
    // no alpha plane is written as 255, fully opaque.
    if (whole.a) {
        std::uint8_t* to = whole.a + static_cast<std::size_t>(first) * whole.a_stride;
        if (band.a) copyRows(to, whole.a_stride, band.a, band.a_stride, rows, width);
        else
            for (int r = 0; r < rows; ++r) std::memset(to + static_cast<std::size_t>(r) * whole.a_stride, 255, width);
    }
    return true;
}

// Same planes as WebPPictureImportRGB / WebPPictureImportRGBA.
bool importPixels(WebPPicture& frame, const std::uint8_t* pixels, bool withAlpha) {
    const int channels = withAlpha ? 4 : 3;
    // Rounded up, so 200 rows give 4 bands, the last one 8 rows.
    const int bands = (frame.height + kImportBandRows - 1) / kImportBandRows;
    const int threads = std::min(availableCores(), bands);
    // With a single band or a single core, the library imports the whole picture itself. This also
    // means that band 0 below always has a full 64 rows, since getting there needs at least 65.
    if (threads < 2)
        return withAlpha ? WebPPictureImportRGBA(&frame, pixels, frame.width * 4)
                         : WebPPictureImportRGB(&frame, pixels, frame.width * 3);

    // Set by hand so that WebPPictureAlloc makes YUV planes; it allocates an alpha plane only for
    // WEBP_YUV420A, that is, when some pixel is not opaque.
    frame.use_argb = 0;
    const bool translucent =
        withAlpha && anyTranslucent(pixels, static_cast<std::size_t>(frame.width) * frame.height);
    frame.colorspace = translucent ? WEBP_YUV420A : WEBP_YUV420;
    if (!WebPPictureAlloc(&frame)) return false;
    // The first band here, before any thread: the library fills its
    // conversion tables on first use, unguarded.
    if (!importBand(frame, pixels, channels, 0, kImportBandRows)) return false;
    // Band 0 is done, so workers take bands from 1 onward through the shared counter. Each band
    // goes to exactly one thread and writes rows of each plane that no other band touches.
    std::atomic<int> next{1};
    std::atomic<bool> ok{true};
    runTasks(threads, [&](int) {
        // Once `ok` turns false, no worker takes a new band; bands already under way still finish
        // before runTasks returns.
        for (int b = next++; b < bands && ok; b = next++) {
            const int first = b * kImportBandRows;
            if (!importBand(frame, pixels, channels, first, std::min(kImportBandRows, frame.height - first)))
                ok = false;
        }
    });
    return ok;
}

}  // namespace

// Gives the first frame at canvas size, as RGBA when anything can be transparent and RGB
// otherwise, together with the file's ICC profile.
Picture decodeWebp(const std::uint8_t* data, std::size_t size) {
    WebPBitstreamFeatures features;
    const VP8StatusCode featureStatus = WebPGetFeatures(data, size, &features);
    if (featureStatus != VP8_STATUS_OK)
        throw PictureError(std::string("cannot read WEBP data: ") + decodeStatusText(featureStatus));
    checkPictureSize(features.width, features.height);  // the canvas size, before anything is parsed further

    const WebPData whole{data, size};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&whole));
    if (!demux) throw PictureError("cannot read WEBP data: damaged or truncated file");
    const std::uint32_t canvasWidth = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t canvasHeight = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    // The canvas size is checked again as the demuxer reports it, because that is the size the
    // picture below is allocated with.
    checkPictureSize(canvasWidth, canvasHeight);

    WebPIterator frame;
    // Frame numbers start at 1, so this is the first frame of an animation or the only frame of a
    // still file.
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) throw PictureError("cannot read WEBP data: no frame");
    IteratorGuard frameGuard{&frame};
    // A frame reaching past the canvas, say 100 wide at x offset 20 on a 110-wide canvas, is
    // rejected so that the row copy below stays inside the picture.
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
        static_cast<std::uint32_t>(frame.x_offset + frame.width) > canvasWidth ||
        static_cast<std::uint32_t>(frame.y_offset + frame.height) > canvasHeight)
        throw PictureError("cannot read WEBP data: frame outside the canvas");

    // A first frame that leaves part of the canvas uncovered shows transparency there.
    const bool coversCanvas = frame.x_offset == 0 && frame.y_offset == 0 &&
                              static_cast<std::uint32_t>(frame.width) == canvasWidth &&
                              static_cast<std::uint32_t>(frame.height) == canvasHeight;
    // Alpha comes from the file header, from the frame, or from the uncovered canvas; any one of
    // them makes the picture RGBA.
    const bool alpha = features.has_alpha || frame.has_alpha || !coversCanvas;
    Picture picture(static_cast<int>(canvasWidth), static_cast<int>(canvasHeight),
                    alpha ? PixelMode::RGBA : PixelMode::RGB);

    picture.iccProfile = iccProfileOf(demux.get());
    if (coversCanvas) {
        // The frame fills the canvas, so it is decoded straight into the picture with the
        // picture's row bytes as stride.
        decodeFrame(frame.fragment, alpha ? MODE_RGBA : MODE_RGB, picture.data.data(),
                    static_cast<int>(picture.rowBytes()), picture.data.size());
        return picture;
    }
    // On a transparent canvas the first frame's pixels stand as they are,
    // blended or not.
    const std::size_t frameRow = static_cast<std::size_t>(frame.width) * 4;
    std::vector<std::uint8_t> pixels(frameRow * frame.height);
    decodeFrame(frame.fragment, MODE_RGBA, pixels.data(), static_cast<int>(frameRow), pixels.size());
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(picture.row(frame.y_offset + y) + static_cast<std::size_t>(frame.x_offset) * 4,
                    pixels.data() + static_cast<std::size_t>(y) * frameRow, frameRow);
    return picture;
}

void encodeWebp(const Picture& picture, std::optional<int> quality, ByteSink& out) {
    // Checked before any conversion; the message gives the limit and both of the picture's sides.
    if (picture.width > WEBP_MAX_DIMENSION || picture.height > WEBP_MAX_DIMENSION)
        throw PictureError("cannot write WEBP: picture too large (at most " + std::to_string(WEBP_MAX_DIMENSION) +
                           " pixels a side): " + std::to_string(picture.width) + " x " +
                           std::to_string(picture.height));
    const bool withAlpha = picture.hasAlpha();
    // RGB and RGBA samples go to the encoder as they are stored.
    const bool direct = picture.mode == (withAlpha ? PixelMode::RGBA : PixelMode::RGB);
    std::vector<std::uint8_t> converted;
    if (!direct) converted = toRgbOrRgba(picture, withAlpha);
    const std::uint8_t* pixels = direct ? picture.data.data() : converted.data();

    WebPConfig config;
    if (!WebPConfigInit(&config)) throw PictureError("cannot write WEBP: library version mismatch");
    // Defaults to 80; out-of-range values are clamped, so 120 gives 100 and -5 gives 0.
    config.quality = static_cast<float>(std::clamp(quality.value_or(80), 0, 100));
    config.lossless = 0;
    config.thread_level = 1;  // same bytes; alpha coded beside the picture, analysis on two threads
    if (!WebPValidateConfig(&config)) throw PictureError("cannot write WEBP: invalid settings");

    WebPPicture frame;
    if (!WebPPictureInit(&frame)) throw PictureError("cannot write WEBP: library version mismatch");
    PictureGuard frameGuard{&frame};
    frame.width = picture.width;
    frame.height = picture.height;
    // Every import failure is reported as a lack of memory.
    if (!importPixels(frame, pixels, withAlpha)) throw PictureError("cannot write WEBP: out of memory");

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    WriterGuard writerGuard{&writer};
    // The encoder streams its output into `writer`, whose memory writerGuard frees after it has
    // been written to `out`.
    frame.writer = WebPMemoryWrite;
    frame.custom_ptr = &writer;
    if (!WebPEncode(&config, &frame))
        throw PictureError(std::string("cannot write WEBP: ") + encodeErrorText(frame.error_code));
    // The profile goes in only when iccProfileFits accepts it for RGB samples; otherwise the
    // encoded bytes are written as they are, without a profile.
    if (iccProfileFits(picture.iccProfile, SampleSpace::Rgb)) writeWithProfile(writer, picture.iccProfile, out);
    else out.write(writer.mem, writer.size);
}

}  // namespace imaging::codec
