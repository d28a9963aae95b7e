#include "imaging/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "imaging/picture.h"

namespace imaging {

std::vector<std::uint8_t> ByteSource::bytesAt(std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    bytes.resize(readAt(offset, bytes.data(), count));
    return bytes;
}

std::size_t MemorySource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= size_) return 0;
    const std::size_t n = std::min<std::uint64_t>(count, size_ - offset);
    std::memcpy(out, bytes_ + offset, n);
    return n;
}

FileSource::FileSource(const std::string& path) : path_(path), in_(path, std::ios::binary) {
    if (!in_) throw PictureError("cannot open '" + path + "': " + std::strerror(errno));
    in_.seekg(0, std::ios::end);
    const std::streamoff end = in_.tellg();
    if (!in_ || end < 0) throw PictureError("cannot read '" + path + "'");
    size_ = static_cast<std::uint64_t>(end);
}

std::size_t FileSource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= size_ || count == 0) return 0;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
    if (in_.bad()) throw PictureError("cannot read '" + path_ + "'");
    return static_cast<std::size_t>(in_.gcount());
}

WindowSource::WindowSource(ByteSource& base, std::uint64_t offset, std::uint64_t length)
    : base_(base),
      offset_(std::min(offset, base.size())),
      length_(std::min(length, base.size() - std::min(offset, base.size()))) {}

std::size_t WindowSource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (offset >= length_) return 0;
    return base_.readAt(offset_ + offset, out, static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - offset)));
}

}  // namespace imaging
