#pragma once
// A file that is replaced only once its whole new content has been written:
// the bytes go to a temporary file beside it, which is renamed over it at the
// end. Any failure leaves the old file (or its absence) as it was and removes
// the temporary file. A target that is a symbolic link is written through
// the link, as a plain open would: the file it points to is replaced, or
// created where the link dangles; the link stays. As the kernel protects
// sticky, world-writable directories such as /tmp, a link there is followed
// only when it belongs to us or to the directory's owner.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/byte_sink.h"
#include "imaging/write_target.h"

namespace imaging {

class AtomicFile final : public ByteSink {
public:
    // IfReplacing flushes to the disk before the rename only when an existing
    // file is replaced: that is when a crash could lose data that was there.
    enum class Sync { IfReplacing, Always };

    // None: the target is only ever replaced by a rename; one that is not a
    // regular file is refused, and so is one that a plain open for writing
    // would refuse (a read-only file).
    // WriteInPlace: behaves as a plain open for writing would, for files that
    // must stay writable where their directory is not: an existing target
    // must be writable, and when the directory refuses the temporary file
    // (no permission) or the target is not a regular file (a device, a FIFO),
    // the target itself is overwritten at commit(). In place, the old content
    // is lost if that write fails part-way.
    enum class Fallback { None, WriteInPlace };

    explicit AtomicFile(const std::string& path, Sync sync = Sync::IfReplacing, Fallback fallback = Fallback::None);
    ~AtomicFile() override;  // discards the new content unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(const void* data, std::size_t size) override;  // throws FileWriteError
    std::uint64_t position() const override { return pos_; }
    void seek(std::uint64_t offset) override;

    // Writes what is buffered, flushes, closes and renames; throws FileWriteError.
    void commit();

    // True when commit() will overwrite the target itself (Fallback::WriteInPlace).
    bool writesInPlace() const { return inPlace_; }

    // How many times this process has flushed a written file to the disk.
    static std::uint64_t diskFlushes();

private:
    void locate(const std::string& path);
    void prepare(const std::string& path, Fallback fallback);
    void discard();
    void flushBuffer();
    void commitInPlace();
    void syncToDisk();
    [[noreturn]] void fail(const std::string& what, int error);

    std::string path_;      // the file that is replaced (a link's target), as shown in errors
    int directoryFd_ = -1;  // the directory that holds it
    std::string name_;      // its name there
    std::string tempName_;
    Sync sync_;
    bool replacing_ = false;
    bool inPlace_ = false;
    bool regularTarget_ = true;
    int fd_ = -1;
    bool committed_ = false;
    std::uint64_t pos_ = 0;        // logical position of the next write
    std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
    // Temporary file: a window of at most 1 MiB. In place: the whole content,
    // so the target is not touched before commit().
    std::vector<std::uint8_t> buffer_;
};

}  // namespace imaging
