#pragma once
// Where an encoder puts its bytes: memory, or a file written as it goes, so a
// large picture never has to exist twice (pixels and encoded file) at once.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes at the current position and moves it on. Throws PictureError.
    virtual void write(const void* data, std::size_t size) = 0;
    // Random access, for formats that patch offsets afterwards (TIFF).
    virtual std::uint64_t position() const = 0;
    virtual void seek(std::uint64_t offset) = 0;

    void write(const std::vector<std::uint8_t>& bytes) { write(bytes.data(), bytes.size()); }
};

class MemorySink final : public ByteSink {
public:
    void write(const void* data, std::size_t size) override;
    std::uint64_t position() const override { return pos_; }
    void seek(std::uint64_t offset) override;

    std::vector<std::uint8_t> bytes;

private:
    std::size_t pos_ = 0;
};

}  // namespace imaging
