#pragma once
// Random access to the bytes of a picture, read piece by piece, so that a
// header can be read from a file without reading the whole file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imaging {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies up to `count` bytes from `offset` into `out`; fewer only where the
    // data ends. Throws PictureError when the bytes cannot be read.
    virtual std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) = 0;

    // `count` bytes from `offset`, or fewer where the data ends.
    std::vector<std::uint8_t> bytesAt(std::uint64_t offset, std::size_t count);
};

class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
};

// A regular file (a link to one is followed); a pipe or a device is refused
// at once, so a probe never waits for a writer or reads without end.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path);  // throws PictureError when it cannot be opened
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    std::uint64_t size() const override { return size_; }
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// A stretch of another source (an icon's entry, for example), seen from its start.
class WindowSource : public ByteSource {
public:
    WindowSource(ByteSource& base, std::uint64_t offset, std::uint64_t length);
    std::uint64_t size() const override { return length_; }
    std::size_t readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) override;

private:
    ByteSource& base_;
    std::uint64_t offset_;
    std::uint64_t length_;
};

// Bytes one at a time from a position on, read from the source in blocks, for
// walking markers and chunks without reading a whole file.
class ByteStream {
public:
    ByteStream(ByteSource& source, std::uint64_t position) : source_(source), next_(position) {}

    int next();  // -1 at the end
    std::uint64_t position() const { return next_ - (buffer_.size() - at_); }
    void skip(std::uint64_t count);
    // Within the buffer nothing is read again: small chunks one after another
    // cost one read a block, not one a chunk.
    void seek(std::uint64_t position);
    // `count` bytes into `out`; false where the data ends first.
    bool read(std::uint8_t* out, std::size_t count);

private:
    static constexpr std::size_t kBlock = 4096;
    ByteSource& source_;
    std::uint64_t next_;  // source position of the byte after the buffer
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
};

}  // namespace imaging
