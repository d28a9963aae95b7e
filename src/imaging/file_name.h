#pragma once
// The one rule for where a file name's extension starts.
#include <cstddef>
#include <string>

namespace imaging {

// Index of the "." that starts the extension of the path's last segment, or
// npos. A name made of dots up to its last one (".png", "..png", ".bashrc")
// has none. Both "/" and "\" end a segment.
inline std::size_t extensionDot(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return std::string::npos;
    for (std::size_t i = nameStart; i < dot; ++i)
        if (path[i] != '.') return dot;
    return std::string::npos;
}

// The extension without its "." and with its case kept; empty when none.
inline std::string fileExtension(const std::string& path) {
    const std::size_t dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

}  // namespace imaging
