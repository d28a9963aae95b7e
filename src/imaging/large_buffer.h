#pragma once
// Zero-filled byte buffers for whole pictures. A buffer of many megabytes is
// backed by 2 MiB pages where the kernel offers them on request: with 4 KiB
// pages, filling a 24-megapixel picture takes one page fault per 4 KiB, and
// those faults cost more than decoding it.
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

// Makes `buffer` `size` zero bytes (any old content is dropped).
inline void assignZeroed(std::vector<std::uint8_t>& buffer, std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    buffer.clear();
    buffer.shrink_to_fit();
    buffer.reserve(size);  // nothing is touched yet, so the advice applies to every page
#ifdef MADV_HUGEPAGE
    if (size >= 2 * kHugePage) {
        const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
        const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
        // Only advice: without transparent huge pages the call fails and nothing changes.
        if (last > first) (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    buffer.resize(size);
}

}  // namespace imaging
