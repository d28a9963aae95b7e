// JPEG through libjpeg(-turbo).
//
// libjpeg reports errors by calling a handler that must not return; we leave
// it with longjmp. The jump lands in a small guard function (runGuarded) and
// only crosses libjpeg's frames and our C-style step functions, which hold no
// objects with destructors. Everything that owns memory lives in the callers.
// No C++ exception may cross libjpeg's frames: the destination manager catches
// what the sink throws, keeps it and leaves through libjpeg's error path, and
// the caller rethrows it.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "imaging/codecs.h"
#include "imaging/icc_profile.h"
#include "imaging/jpeg_scan_work.h"

namespace imaging::codec {

namespace {

struct JpegErrorState {
    jpeg_error_mgr mgr;  // first: libjpeg hands us a pointer to it
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void onJpegError(j_common_ptr cinfo) {
    auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, state->message);
    std::longjmp(state->jump, 1);
}

// libjpeg pads a file that ends early with grey and only warns; a picture
// with a missing part is an error for us. Other warnings (corrupt but
// decodable data) are dropped, as viewers do.
void onJpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        auto* state = reinterpret_cast<JpegErrorState*>(cinfo->err);
        state->truncated = true;
        (*cinfo->err->format_message)(cinfo, state->message);
        std::longjmp(state->jump, 1);
    }
}

void initErrorState(JpegErrorState& state) {
    jpeg_std_error(&state.mgr);
    state.mgr.error_exit = onJpegError;
    state.mgr.emit_message = onJpegMessage;
    state.message[0] = '\0';
    state.truncated = false;
}

// Runs one step; returns false when libjpeg raised an error inside it.
template <typename Context>
bool runGuarded(Context* context, void (*step)(Context*)) {
    if (setjmp(context->error.jump)) return false;
    step(context);
    return true;
}

PictureError jpegFailure(const JpegErrorState& state, const char* action) {
    if (state.truncated) return PictureError("image file is truncated (" + std::string(state.message) + ")");
    return PictureError(std::string(action) + ": " + state.message);
}

// ---- reading ----------------------------------------------------------------

struct JpegReader {
    jpeg_decompress_struct cinfo;
    JpegErrorState error;
    bool created;
    const std::uint8_t* input;
    std::size_t inputSize;
    std::uint8_t* pixels;  // output, rowBytes per row
    std::size_t rowBytes;
};

struct JpegReaderDeleter {
    void operator()(JpegReader* r) const {
        if (r->created) jpeg_destroy_decompress(&r->cinfo);
        delete r;
    }
};

void readJpegHeader(JpegReader* r) {
    r->created = true;  // jpeg_destroy copes with a half-built struct
    jpeg_create_decompress(&r->cinfo);
    jpeg_mem_src(&r->cinfo, r->input, static_cast<unsigned long>(r->inputSize));
    jpeg_save_markers(&r->cinfo, JPEG_APP0 + 2, 0xFFFF);  // colour profile
    jpeg_read_header(&r->cinfo, TRUE);
    switch (r->cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE: r->cinfo.out_color_space = JCS_GRAYSCALE; break;
        case JCS_YCbCr:
        case JCS_RGB: r->cinfo.out_color_space = JCS_RGB; break;
        case JCS_CMYK:
        case JCS_YCCK: r->cinfo.out_color_space = JCS_CMYK; break;
        default: r->cinfo.out_color_space = JCS_UNKNOWN; break;
    }
    if (r->cinfo.out_color_space != JCS_UNKNOWN) jpeg_calc_output_dimensions(&r->cinfo);
}

void readJpegPixels(JpegReader* r) {
    jpeg_start_decompress(&r->cinfo);
    while (r->cinfo.output_scanline < r->cinfo.output_height) {
        JSAMPROW row = r->pixels + static_cast<std::size_t>(r->cinfo.output_scanline) * r->rowBytes;
        jpeg_read_scanlines(&r->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&r->cinfo);
}

// ---- writing ----------------------------------------------------------------

// Hands the compressed bytes to the sink a buffer at a time.
constexpr std::size_t kOutputBuffer = 64 * 1024;

struct JpegSink {
    jpeg_destination_mgr mgr;  // first: libjpeg hands us a pointer to it
    ByteSink* out;
    std::exception_ptr error;  // what the sink threw inside a libjpeg call
    unsigned char buffer[kOutputBuffer];
};

void sinkInit(j_compress_ptr cinfo) {
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    sink->mgr.next_output_byte = sink->buffer;
    sink->mgr.free_in_buffer = kOutputBuffer;
}

void sinkWrite(j_compress_ptr cinfo, std::size_t size) {
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    bool failed = false;
    try {
        sink->out->write(sink->buffer, size);
    } catch (...) {
        sink->error = std::current_exception();
        failed = true;
    }
    if (failed) ERREXIT(cinfo, JERR_FILE_WRITE);
    sink->mgr.next_output_byte = sink->buffer;
    sink->mgr.free_in_buffer = kOutputBuffer;
}

boolean sinkFull(j_compress_ptr cinfo) {
    sinkWrite(cinfo, kOutputBuffer);  // libjpeg calls this on a full buffer, whatever free_in_buffer says
    return TRUE;
}

void sinkTerm(j_compress_ptr cinfo) {
    auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
    sinkWrite(cinfo, kOutputBuffer - sink->mgr.free_in_buffer);
}

struct JpegWriter {
    jpeg_compress_struct cinfo;
    JpegErrorState error;
    JpegSink sink;
    bool created;
    const std::uint8_t* pixels;
    std::size_t rowBytes;
    int width;
    int height;
    int components;
    J_COLOR_SPACE colorSpace;
    int quality;
    const std::uint8_t* profile;  // null: none
    std::size_t profileSize;
};

struct JpegWriterDeleter {
    void operator()(JpegWriter* w) const {
        if (w->created) jpeg_destroy_compress(&w->cinfo);
        delete w;
    }
};

void writeJpeg(JpegWriter* w) {
    w->created = true;
    jpeg_create_compress(&w->cinfo);
    w->sink.mgr.init_destination = sinkInit;
    w->sink.mgr.empty_output_buffer = sinkFull;
    w->sink.mgr.term_destination = sinkTerm;
    w->cinfo.dest = &w->sink.mgr;

    w->cinfo.image_width = static_cast<JDIMENSION>(w->width);
    w->cinfo.image_height = static_cast<JDIMENSION>(w->height);
    w->cinfo.input_components = w->components;
    w->cinfo.in_color_space = w->colorSpace;
    // Defaults: YCbCr with 4:2:0 chroma for colour, Huffman tables not
    // optimised, sequential (baseline) coding.
    jpeg_set_defaults(&w->cinfo);
    jpeg_set_quality(&w->cinfo, w->quality, TRUE);
    w->cinfo.optimize_coding = FALSE;
    jpeg_start_compress(&w->cinfo, TRUE);
    if (w->profile) jpeg_write_icc_profile(&w->cinfo, w->profile, static_cast<unsigned int>(w->profileSize));
    while (w->cinfo.next_scanline < w->cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(w->pixels + static_cast<std::size_t>(w->cinfo.next_scanline) * w->rowBytes);
        jpeg_write_scanlines(&w->cinfo, &row, 1);
    }
    jpeg_finish_compress(&w->cinfo);
}

// CMYK in a JPEG is stored the Adobe way, as inverted ink amounts.
void invertBytes(std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(255 - bytes[i]);
}

// The profile from its APP2 markers: "ICC_PROFILE", a zero byte, the
// marker's sequence number (from 1) and the number of markers, then its part.
// The parts may come in any order; an incomplete or inconsistent set gives no
// profile, and the picture is read all the same.
std::vector<std::uint8_t> iccProfileFromMarkers(jpeg_saved_marker_ptr markers) {
    static const char kTag[] = "ICC_PROFILE";  // with its zero byte: 12 bytes
    std::vector<jpeg_saved_marker_ptr> parts;
    int count = 0;
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < 14 || std::memcmp(m->data, kTag, sizeof kTag) != 0)
            continue;
        if (parts.empty()) {
            count = m->data[13];
            if (count == 0) return {};
            parts.assign(static_cast<std::size_t>(count), nullptr);
        }
        const int sequence = m->data[12];
        if (m->data[13] != count || sequence < 1 || sequence > count || parts[sequence - 1]) return {};
        parts[sequence - 1] = m;
    }
    std::vector<std::uint8_t> profile;
    for (jpeg_saved_marker_ptr m : parts) {
        if (!m) return {};  // a part is missing
        profile.insert(profile.end(), m->data + 14, m->data + m->data_length);
    }
    return profile;
}

// JPEG stores a profile in at most 255 markers of this many bytes each.
constexpr std::size_t kIccBytesPerMarker = 65533 - 14;

}  // namespace

Picture decodeJpeg(const std::uint8_t* data, std::size_t size) {
    if (size == 0) throw PictureError("cannot read JPEG data: the file is empty");
    std::unique_ptr<JpegReader, JpegReaderDeleter> reader(new JpegReader());
    initErrorState(reader->error);
    reader->cinfo.err = &reader->error.mgr;
    reader->input = data;
    reader->inputSize = size;
    if (!runGuarded(reader.get(), readJpegHeader)) throw jpegFailure(reader->error, "cannot read JPEG data");

    const jpeg_decompress_struct& cinfo = reader->cinfo;
    checkPictureSize(cinfo.image_width, cinfo.image_height);
    // Before the picture and libjpeg's coefficient buffer are allocated.
    checkJpegScanWork(data, size, "cannot read JPEG data");
    // Saved markers live until the decompression ends.
    std::vector<std::uint8_t> profile = iccProfileFromMarkers(cinfo.marker_list);
    PixelMode mode;
    switch (cinfo.out_color_space) {
        case JCS_GRAYSCALE: mode = PixelMode::L; break;
        case JCS_RGB: mode = PixelMode::RGB; break;
        case JCS_CMYK: mode = PixelMode::CMYK; break;
        default:
            throw PictureError("cannot read JPEG data: unsupported colour space with " +
                               std::to_string(cinfo.num_components) + " components");
    }
    if (cinfo.output_components != bytesPerPixel(mode) || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height)
        throw PictureError("cannot read JPEG data: unexpected output layout");

    Picture picture(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height), mode);
    reader->pixels = picture.data.data();
    reader->rowBytes = picture.rowBytes();
    if (!runGuarded(reader.get(), readJpegPixels)) throw jpegFailure(reader->error, "cannot read JPEG data");

    // libjpeg hands Adobe CMYK/YCCK back as stored, i.e. inverted.
    if (mode == PixelMode::CMYK && cinfo.saw_Adobe_marker) invertBytes(picture.data.data(), picture.data.size());
    picture.iccProfile = std::move(profile);
    return picture;
}

void encodeJpeg(const Picture& picture, std::optional<int> quality, ByteSink& out) {
    if (picture.width > JPEG_MAX_DIMENSION || picture.height > JPEG_MAX_DIMENSION)
        throw PictureError("picture too large for JPEG (at most " + std::to_string(JPEG_MAX_DIMENSION) +
                           " pixels a side): " + std::to_string(picture.width) + " x " +
                           std::to_string(picture.height));
    std::unique_ptr<JpegWriter, JpegWriterDeleter> writer(new JpegWriter());
    initErrorState(writer->error);
    writer->cinfo.err = &writer->error.mgr;
    writer->width = picture.width;
    writer->height = picture.height;
    writer->quality = std::clamp(quality.value_or(75), 1, 100);
    writer->pixels = picture.data.data();
    writer->rowBytes = picture.rowBytes();
    writer->sink.out = &out;

    std::vector<std::uint8_t> inverted;
    switch (picture.mode) {
        case PixelMode::Bilevel:  // stored as 0/255 already: written as grey
        case PixelMode::L:
            writer->components = 1;
            writer->colorSpace = JCS_GRAYSCALE;
            break;
        case PixelMode::RGB:
            writer->components = 3;
            writer->colorSpace = JCS_RGB;
            break;
        case PixelMode::CMYK:
            writer->components = 4;
            writer->colorSpace = JCS_CMYK;
            inverted = picture.data;
            invertBytes(inverted.data(), inverted.size());
            writer->pixels = inverted.data();
            break;
        default: throw PictureError(std::string("cannot write mode ") + modeName(picture.mode) + " as JPEG");
    }
    const SampleSpace space = writer->components == 1   ? SampleSpace::Grey
                              : writer->components == 3 ? SampleSpace::Rgb
                                                        : SampleSpace::Cmyk;
    if (iccProfileFits(picture.iccProfile, space)) {
        if (picture.iccProfile.size() > 255 * kIccBytesPerMarker)
            throw PictureError("cannot write JPEG: the colour profile is too large (" +
                               std::to_string(picture.iccProfile.size()) + " bytes)");
        writer->profile = picture.iccProfile.data();
        writer->profileSize = picture.iccProfile.size();
    }
    if (!runGuarded(writer.get(), writeJpeg)) {
        if (writer->sink.error) std::rethrow_exception(writer->sink.error);
        throw jpegFailure(writer->error, "cannot write JPEG");
    }
}

}  // namespace imaging::codec
