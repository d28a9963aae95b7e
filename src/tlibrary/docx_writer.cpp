/*
 * Builds a .docx package in memory. addParagraph checks each text and appends its escaped
 * WordprocessingML paragraph to body_. package() places body_ between a fixed document head and an
 * A4 section tail, then zips that part with five fixed template parts into a memory buffer and
 * returns the buffer's bytes. save() hands those bytes to an atomic file write. package() and
 * save() leave body_ untouched, so they can be called again after more paragraphs are added.
 */
#include "tlibrary/docx_writer.h"

#include <zip.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "imaging/atomic_file.h"
#include "tlibrary/utf8_text.h"

namespace tlibrary {

namespace {

// ---- the default template ---------------------------------------------------------

constexpr char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// These namespace macros are joined to the string literals below by literal concatenation and are
// undefined after the last template part.
#define WML_NS "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
#define REL_NS "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"

// The two Defaults cover every .rels and plain .xml part, and the Overrides give the three word
// parts their specific types, so a new part added in package() needs an Override here.
constexpr char kContentTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "</Types>";

// Relationship Ids are local to each .rels file, so rId1 here and rId1 in kDocumentRels do not
// clash.
constexpr char kPackageRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"" REL_NS "officeDocument\" Target=\"word/document.xml\"/>"
    "</Relationships>";

constexpr char kDocumentRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"" REL_NS "styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"" REL_NS "settings\" Target=\"settings.xml\"/>"
    "</Relationships>";

// Body text in 10.5 pt, Latin in Calibri, Chinese in SimSun.
constexpr char kStyles[] =
    "<w:styles xmlns:w=\"" WML_NS "\">"
    "<w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"SimSun\" w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/>"
    "<w:kern w:val=\"2\"/><w:sz w:val=\"21\"/><w:szCs w:val=\"22\"/>"
    "<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/>"
    "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
    "<w:pPr><w:widowControl w:val=\"0\"/></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/>"
    "</w:style>"
    "</w:styles>";

// The default tab stop is given in twentieths of a point, the unit WordprocessingML uses for such
// lengths.
constexpr char kSettings[] =
    "<w:settings xmlns:w=\"" WML_NS "\">"
    "<w:defaultTabStop w:val=\"420\"/>"
    "<w:characterSpacingControl w:val=\"compressPunctuation\"/>"
    "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"15\"/></w:compat>"
    "</w:settings>";

// body_ is inserted between this head and kDocumentTail, which keeps the sectPr element after
// every paragraph.
constexpr char kDocumentHead[] = "<w:document xmlns:w=\"" WML_NS "\"><w:body>";
// An A4 page with the usual margins.
constexpr char kDocumentTail[] =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" "
    "w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>"
    "</w:body></w:document>";

#undef WML_NS
#undef REL_NS

// ---- paragraphs -------------------------------------------------------------------

// Bytes that valid UTF-8 text may hold but an XML document may not.
void checkStorable(const std::string& text) {
    // The UTF-8 check runs first. In valid UTF-8 every byte below 0x80 stands for itself, so the
    // byte scan below can test single bytes safely.
    if (!isValidUtf8(text)) throw std::invalid_argument("paragraph text is not valid UTF-8");
    // Bytes below 0x20 are C0 controls; tab, LF and CR are the only ones allowed, so "a\x01"
    // throws with code 1. The second test needs two more bytes: EF BF BE or EF BF BF, since
    // masking 0xBF with 0xFE gives 0xBE.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            throw std::invalid_argument("paragraph text holds control character " + std::to_string(c) +
                                        ", which a Word document cannot store");
        // U+FFFE and U+FFFF are no characters in XML.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            throw std::invalid_argument("paragraph text holds U+FFFE or U+FFFF, which a Word document cannot store");
    }
}

std::string paragraphXml(const std::string& text) {
    // An empty text still yields a paragraph, so it shows as a blank line.
    if (text.empty()) return "<w:p/>";
    std::string xml = "<w:p><w:r>";
    // Tabs and breaks must be siblings of w:t inside the run. closeText ends any open text before
    // them, and openText reopens it lazily, so "a\tb" gives <w:t>a</w:t><w:tab/><w:t>b</w:t>
    // within one run.
    bool inText = false;
    const auto openText = [&] {
        // xml:space="preserve" keeps leading, trailing and repeated spaces.
        if (!inText) xml += "<w:t xml:space=\"preserve\">";
        inText = true;
    };
    const auto closeText = [&] {
        if (inText) xml += "</w:t>";
        inText = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\t': closeText(); xml += "<w:tab/>"; break;
            case '\r':
                // A CR LF pair is consumed as one break, so "a\r\nb" and "a\rb" each give one
                // <w:br/>, while "a\n\nb" gives two.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                [[fallthrough]];
            case '\n': closeText(); xml += "<w:br/>"; break;
            // Only the characters that text content must escape are escaped; quotes need no
            // escaping outside attributes.
            case '&': openText(); xml += "&amp;"; break;
            case '<': openText(); xml += "&lt;"; break;
            case '>': openText(); xml += "&gt;"; break;
            // Bytes are copied one at a time, which passes multi-byte UTF-8 sequences through
            // unchanged.
            default: openText(); xml += c; break;
        }
    }
    // A text ending in a tab or break has no open w:t here; "\n" alone becomes
    // <w:p><w:r><w:br/></w:r></w:p>.
    closeText();
    xml += "</w:r></w:p>";
    return xml;
}

// ---- the package ------------------------------------------------------------------

struct ZipCloser {
    // If a failure leaves package() before zip_close succeeds, the archive is discarded, so
    // nothing is written into the buffer and the handle is freed.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Being [[noreturn]], it can end an if without an else, as every check below does.
[[noreturn]] void zipFailure(const std::string& what, zip_error_t* error) {
    throw std::runtime_error("cannot build the Word document: " + what + ": " + zip_error_strerror(error));
}

}  // namespace

void DocxDocument::addParagraph(const std::string& text) {
    // Validation comes before the append, so a rejected text leaves body_ as it was.
    checkStorable(text);
    body_ += paragraphXml(text);
}

std::vector<std::uint8_t> DocxDocument::package() const {
    const std::string document = std::string(kXmlDeclaration) + kDocumentHead + body_ + kDocumentTail;
    // Each part's content lives in this array for the whole function. That is required because the
    // sources below point at these strings without copying them.
    const std::pair<const char*, std::string> parts[] = {
        {"[Content_Types].xml", std::string(kXmlDeclaration) + kContentTypes},
        {"_rels/.rels", std::string(kXmlDeclaration) + kPackageRels},
        {"word/document.xml", document},
        {"word/_rels/document.xml.rels", std::string(kXmlDeclaration) + kDocumentRels},
        {"word/styles.xml", std::string(kXmlDeclaration) + kStyles},
        {"word/settings.xml", std::string(kXmlDeclaration) + kSettings},
    };

    zip_error_t error;
    zip_error_init(&error);
    // An empty, growable memory source. ZIP_TRUNCATE then opens an empty archive on it, and
    // zip_close writes the finished archive into it.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw std::runtime_error("cannot build the Word document: no memory buffer: " + text);
    }
    zip_t* opened = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!opened) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        // When opening fails, the buffer still belongs to this function and is freed here.
        zip_source_free(buffer);
        throw std::runtime_error("cannot build the Word document: cannot open the archive: " + text);
    }
    zip_error_fini(&error);
    std::unique_ptr<zip_t, ZipCloser> archive(opened);
    // The archive holds one reference to the buffer and we keep another: its
    // bytes are read after the archive is closed.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, SourceFreer> memory(buffer);

    for (const auto& [name, content] : parts) {
        // The part's bytes stay alive in `parts` until the archive is closed.
        zip_source_t* source = zip_source_buffer(archive.get(), content.data(), content.size(), 0);
        if (!source) zipFailure(std::string("cannot add ") + name, zip_get_error(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add took no ownership on failure, so the source is freed here; on success
            // the archive owns it.
            zip_source_free(source);
            zipFailure(std::string("cannot add ") + name, zip_get_error(archive.get()));
        }
        // Level 0 selects the default deflate level.
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
            zipFailure(std::string("cannot compress ") + name, zip_get_error(archive.get()));
    }
    // release() comes only after a successful close; on failure, archive still owns the open
    // handle and discards it during unwinding.
    if (zip_close(archive.get()) != 0) zipFailure("cannot finish the archive", zip_get_error(archive.get()));
    (void)archive.release();  // closed and freed by zip_close

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The memory source's size is the size of the finished archive, and it is used to size the
    // output vector.
    if (zip_source_stat(memory.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        zipFailure("cannot measure the archive", zip_source_error(memory.get()));
    if (zip_source_open(memory.get()) != 0) zipFailure("cannot read the archive", zip_source_error(memory.get()));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
    const zip_int64_t read = zip_source_read(memory.get(), bytes.data(), bytes.size());
    zip_source_close(memory.get());
    // The whole archive is read in one call, and a short read counts as a failure.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        zipFailure("cannot read the archive", zip_source_error(memory.get()));
    return bytes;
}

void DocxDocument::save(const std::string& path) const {
    // The package is built before the file is opened, so a build failure never touches `path`.
    const std::vector<std::uint8_t> bytes = package();
    imaging::AtomicFile file(path);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace tlibrary
