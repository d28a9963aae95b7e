// Placeholders until each codec lands; every one fails loudly.
#include "tlibrary/codecs.h"

namespace tlibrary::codec {
namespace {
// noreturn lets every function returning a value end with this call and no return statement.
[[noreturn]] void pending(const char* what) { throw PictureError(std::string(what) + " is not available yet"); }
}  // namespace
// Each reader and writer below throws PictureError with a text such as "JPEG reading is not
// available yet"; the arguments are not looked at.
Picture decodeJpeg(const std::uint8_t*, std::size_t) { pending("JPEG reading"); }
Bytes encodeJpeg(const Picture&, std::optional<int>) { pending("JPEG writing"); }
Picture decodePng(const std::uint8_t*, std::size_t) { pending("PNG reading"); }
Bytes encodePng(const Picture&) { pending("PNG writing"); }
Picture decodeWebp(const std::uint8_t*, std::size_t) { pending("WEBP reading"); }
Bytes encodeWebp(const Picture&, std::optional<int>) { pending("WEBP writing"); }
Picture decodeTiff(const std::uint8_t*, std::size_t) { pending("TIFF reading"); }
Bytes encodeTiff(const Picture&) { pending("TIFF writing"); }
Picture decodeBmp(const std::uint8_t*, std::size_t) { pending("BMP reading"); }
Bytes encodeBmp(const Picture&) { pending("BMP writing"); }
Picture decodeDib(const std::uint8_t*, std::size_t, bool) { pending("DIB reading"); }
Picture decodeIco(const std::uint8_t*, std::size_t) { pending("ICO reading"); }
Bytes encodeIco(const Picture&) { pending("ICO writing"); }
// Never recognises data, so probing for TGA always answers no without throwing, unlike decodeTga
// and encodeTga.
bool looksLikeTga(const std::uint8_t*, std::size_t) { return false; }
Picture decodeTga(const std::uint8_t*, std::size_t) { pending("TGA reading"); }
Bytes encodeTga(const Picture&) { pending("TGA writing"); }
Bytes encodeEps(const Picture&) { pending("EPS writing"); }
}  // namespace tlibrary::codec
