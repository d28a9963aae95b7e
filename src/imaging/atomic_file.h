#pragma once
// A file that is replaced only once its whole new content has been written:
// the bytes go to a temporary file beside it, which is renamed over it at the
// end. Any failure leaves the old file (or its absence) as it was and removes
// the temporary file.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/byte_sink.h"

namespace imaging {

class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AtomicFile final : public ByteSink {
public:
    // IfReplacing flushes to the disk before the rename only when an existing
    // file is replaced: that is when a crash could lose data that was there.
    enum class Sync { IfReplacing, Always };

    explicit AtomicFile(const std::string& path, Sync sync = Sync::IfReplacing);
    ~AtomicFile() override;  // discards the new content unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const void* data, std::size_t size) override;  // throws FileWriteError
    std::uint64_t position() const override { return pos_; }
    void seek(std::uint64_t offset) override;

    // Writes what is buffered, flushes, closes and renames; throws FileWriteError.
    void commit();

private:
    void flushBuffer();
    [[noreturn]] void fail(const std::string& what, int error);

    std::string path_;
    std::string tempPath_;
    Sync sync_;
    bool replacing_ = false;
    int fd_ = -1;
    bool committed_ = false;
    std::uint64_t pos_ = 0;        // logical position of the next write
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    std::vector<std::uint8_t> buffer_;
};

}  // namespace imaging
