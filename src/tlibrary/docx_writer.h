#pragma once
// A Word document (Office Open XML, .docx) of plain paragraphs, made from a
// small default template of our own: an empty A4 body, a Normal paragraph
// style as the default.
#include <cstdint>
#include <string>
#include <vector>

namespace tlibrary {

class DocxDocument {
public:
    // A paragraph in the default paragraph style. Tabs become tab stops and
    // line ends (LF, CR LF, CR) line breaks. Throws std::invalid_argument for
    // text that is not UTF-8 or holds a character a document cannot store
    // (control characters other than tab and line ends, U+FFFE, U+FFFF).
    void addParagraph(const std::string& text);

    // The whole package as bytes; throws std::runtime_error when it cannot be built.
    std::vector<std::uint8_t> package() const;
    // Creates or replaces `path` once the whole package is written; a failure
    // leaves an existing file as it was. Throws what package() and the file write throw.
    void save(const std::string& path) const;

private:
    std::string body_;  // the paragraphs' XML, in order
};

}  // namespace tlibrary
