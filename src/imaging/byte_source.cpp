/*
 * Implements the byte sources: a memory block, a regular file read with pread at any offset, and a
 * window into another source, each clamping reads to its size. ByteStream sits over any source. It
 * pulls 4096-byte blocks through bytesAt and serves single bytes, skips and seeks from its buffer.
 * A short or empty read marks the end of the data.
 */
#include "imaging/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "imaging/picture.h"

namespace imaging {

std::vector<std::uint8_t> ByteSource::bytesAt(std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // The vector is cut to what came: asking for 10 bytes at offset 95 of 100 gives 5.
    bytes.resize(readAt(offset, bytes.data(), count));
    return bytes;
}

std::size_t MemorySource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= size_) return 0;
    const std::size_t n = std::min<std::uint64_t>(count, size_ - offset);
    if (n > 0) std::memcpy(out, bytes_ + offset, n);  // `out` may be null when nothing is asked for
    return n;
}

FileSource::FileSource(const std::string& path) : path_(path) {
    // Not blocking at the open: a pipe with no writer must not hold the caller.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw PictureError("cannot open '" + path + "': " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        const int error = errno;
        ::close(fd_);
        throw PictureError("cannot read '" + path + "': " + std::strerror(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw PictureError("cannot open '" + path + "': not a regular file");
    }
    // The size is fixed at open, so readAt never reads past it even if the file grows later.
    size_ = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
}

FileSource::~FileSource() {
    ::close(fd_);
}

std::size_t FileSource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= size_ || count == 0) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    std::size_t filled = 0;
    while (filled < count) {
        // pread leaves the descriptor's own offset alone, so reads at different offsets do not
        // disturb each other.
        const ssize_t got = ::pread(fd_, out + filled, count - filled, static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw PictureError("cannot read '" + path_ + "': " + std::strerror(errno));
        }
        if (got == 0) break;  // the file shrank
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

// The window is clamped to the base at construction. With a base of 100 bytes, offset 90 and
// length 50 give 90 and 10; offset 150 gives an empty window.
WindowSource::WindowSource(ByteSource& base, std::uint64_t offset, std::uint64_t length)
    : base_(base),
      offset_(std::min(offset, base.size())),
      length_(std::min(length, base.size() - std::min(offset, base.size()))) {}

std::size_t WindowSource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= length_) return 0;
    // The count is cut at the window's end, so a read never crosses into the base's bytes beyond
    // it.
    return base_.readAt(offset_ + offset, out, static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - offset)));
}

int ByteStream::next() {
    if (at_ == buffer_.size()) {
        // Once the buffer is used up the next block is read from next_. An empty block means the
        // end, and a later call tries again.
        buffer_ = source_.bytesAt(next_, kBlock);
        next_ += buffer_.size();
        at_ = 0;
        if (buffer_.empty()) return -1;
    }
    return buffer_[at_++];
}

void ByteStream::skip(std::uint64_t count) {
    // Buffered bytes are used first; the rest only moves next_. With a 4096-byte buffer at 4000, a
    // skip of 200 uses 96 bytes and moves next_ by 104.
    const std::uint64_t inBuffer = std::min<std::uint64_t>(count, buffer_.size() - at_);
    at_ += static_cast<std::size_t>(inBuffer);
    next_ += count - inBuffer;
}

void ByteStream::seek(std::uint64_t position) {
    // The buffer covers start to next_, so a seek inside it only moves at_. With start 4096,
    // seeking 5000 sets at_ to 904; any other seek drops the buffer.
    const std::uint64_t start = next_ - buffer_.size();
    if (position >= start && position <= next_) {
        at_ = static_cast<std::size_t>(position - start);
        return;
    }
    buffer_.clear();
    at_ = 0;
    next_ = position;
}

bool ByteStream::read(std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int c = next();
        // Bytes before the end are already in `out` when false is returned.
        if (c < 0) return false;
        out[i] = static_cast<std::uint8_t>(c);
    }
    return true;
}

}  // namespace imaging
