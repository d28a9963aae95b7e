#pragma once
// Embedded ICC colour profiles: kept as the bytes the file held, written back
// only where they describe the samples that are written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace imaging {

// A compressed profile (PNG) that inflates beyond this is dropped; real
// profiles are a few kilobytes, large printer profiles a few megabytes.
constexpr std::size_t kMaxIccProfileBytes = 16u << 20;

enum class SampleSpace { Grey, Rgb, Cmyk };

// True when the profile's header names the colour space of the samples
// written. A grey or CMYK profile on RGB samples (a CMYK photo written as
// WEBP, say) would make colour-managed viewers show wrong colours, so such a
// profile is left out instead.
inline bool iccProfileFits(const std::vector<std::uint8_t>& profile, SampleSpace space) {
    if (profile.size() < 20) return false;
    const char* want = space == SampleSpace::Grey ? "GRAY" : space == SampleSpace::Rgb ? "RGB " : "CMYK";
    return std::memcmp(profile.data() + 16, want, 4) == 0;
}

}  // namespace imaging
