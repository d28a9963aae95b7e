// PNG and JPEG go to their sink while they are encoded, never as one whole
// file at the end, and a sink that fails mid-way stops the encoder with the
// sink's own error.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/atomic_file.h"
#include "imaging/picture.h"

using namespace imaging;

namespace {

// Keeps what it is given, notes the largest single write, and fails like a
// full disk once `capacity` bytes would be passed.
class RecordingSink final : public ByteSink {
public:
    explicit RecordingSink(std::size_t capacity = SIZE_MAX) : capacity_(capacity) {}
    void write(const void* data, std::size_t size) override {
        if (memory.position() + size > capacity_) throw FileWriteError("cannot write: disk full");
        largestWrite = std::max(largestWrite, size);
        memory.write(data, size);
    }
    std::uint64_t position() const override { return memory.position(); }
    void seek(std::uint64_t offset) override { memory.seek(offset); }

    MemorySink memory;
    std::size_t largestWrite = 0;

private:
    std::size_t capacity_;
};

// Noise compresses badly, so the encoded file is a few megabytes.
Picture noise(int width, int height, PixelMode mode) {
    Picture p(width, height, mode);
    std::uint32_t state = 0x2545F491u;
    for (auto& v : p.data) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        v = static_cast<std::uint8_t>(state);
    }
    if (mode == PixelMode::P) {
        for (auto& v : p.data) v &= 3;  // packed two bits an index by libpng
        p.palette = {0, 0, 0, 90, 90, 90, 180, 180, 180, 255, 255, 255};
    }
    return p;
}

struct Case {
    const char* name;
    const char* format;
    Picture picture;
};

std::vector<Case> cases() {
    return {{"png strips", "png", noise(1200, 1000, PixelMode::RGB)},
            {"png packed palette", "png", noise(3000, 1000, PixelMode::P)},
            {"jpeg", "jpeg", noise(1200, 1000, PixelMode::RGB)}};
}

TEST(StreamingEncoders, WriteWhileEncoding) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        encodePicture(c.picture, c.format, 75, sink);
        const std::vector<std::uint8_t>& file = sink.memory.bytes;
        EXPECT_GT(file.size(), 500000u);
        EXPECT_LT(sink.largestWrite, file.size() / 4);
        EXPECT_EQ(encodePicture(c.picture, c.format, 75), file);
        EXPECT_EQ(decodePicture(file).width, c.picture.width);
    }
}

TEST(StreamingEncoders, FailingSinkStopsTheEncoderWithItsError) {
    for (const Case& c : cases()) {
        const std::size_t size = encodePicture(c.picture, c.format, 75).size();
        for (const std::size_t capacity : {std::size_t{0}, std::size_t{20}, size / 2, size - 1}) {
            SCOPED_TRACE(std::string(c.name) + " failing after " + std::to_string(capacity));
            RecordingSink sink(capacity);
            try {
                encodePicture(c.picture, c.format, 75, sink);
                ADD_FAILURE() << "no error";
            } catch (const FileWriteError& e) {
                EXPECT_STREQ(e.what(), "cannot write: disk full");
            }
            EXPECT_LE(sink.memory.bytes.size(), capacity);
        }
    }
}

}  // namespace
