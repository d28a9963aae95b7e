#pragma once
// Cross-checks against the common imaging library: /usr/bin/python3 with PIL
// reads or writes a picture file, so that our codecs can be compared with it.
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/picture.h"

namespace pil_bridge {

// Runs `script` with /usr/bin/python3 (PIL installed), `args` after it, and
// returns all that it wrote to its standard output. Throws when python cannot
// be started or fails, and when the output ends before the script did.
std::string runPython(const std::string& script, const std::vector<std::string>& args = {});

struct PilPicture {
    std::string mode;  // PIL's mode name after opening
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // the picture converted to RGBA by PIL
    // info["transparency"] as Python prints it, without spaces ("(10,20,30)";
    // bytes in hex); "None" when absent.
    std::string transparency;
};

// Opens each file with PIL (one interpreter for all). Throws when python or PIL fails.
// `upright`: as a viewer shows it, turned by its EXIF orientation
// (ImageOps.exif_transpose; PIL's TIFF reader turns a TIFF itself as it loads).
std::vector<PilPicture> pilRead(const std::vector<std::string>& paths, bool upright = false);

// PIL makes a picture of `mode` from RGBA pixels ("P": quantised to 16 colours)
// and saves it to `path`; `saveOptions` is a Python keyword list such as
// "rle=True" (may be empty).
struct PilWrite {
    std::string path;
    std::string mode;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::string saveOptions;
};
void pilWrite(const std::vector<PilWrite>& jobs);

// PIL converts a file as a conversion job does: opens `source`, resizes it
// with LANCZOS when `width` is above 0 and saves it to `target` in the format
// of its extension.
struct PilConvert {
    std::string source;
    std::string target;
    int width = 0;
    int height = 0;
};
void pilConvert(const std::vector<PilConvert>& jobs);

}  // namespace pil_bridge
