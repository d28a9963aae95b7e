/*
 * MemorySink keeps its bytes in a vector with a position that seek can move anywhere. Gaps are
 * zero-filled, so encoders can patch earlier offsets.
 */
#include "imaging/byte_sink.h"

#include <cstring>

#include "imaging/picture.h"

namespace imaging {

void MemorySink::write(const void* data, std::size_t size) {
    if (size == 0) return;
    // At the end the bytes are appended; elsewhere they overwrite in place, growing the vector
    // where they run past its end.
    if (pos_ == bytes.size()) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    } else {
        if (bytes.size() < pos_ + size) bytes.resize(pos_ + size);
        std::memcpy(bytes.data() + pos_, data, size);
    }
    pos_ += size;
}

void MemorySink::seek(std::uint64_t offset) {
    if (offset > bytes.size()) bytes.resize(static_cast<std::size_t>(offset));
    pos_ = static_cast<std::size_t>(offset);
}

}  // namespace imaging
