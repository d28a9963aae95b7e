/*
 * Checks DocxDocument: paragraphs added with addParagraph are written by save into a .docx package
 * and read back by docxParagraphs, while zipEntries and wellFormedXml inspect the package parts.
 * The cases cover escaping, whitespace, tabs and line breaks surviving the round trip, refusal of
 * text the XML cannot hold, and save either replacing the target whole or throwing FileWriteError
 * while creating nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/atomic_file.h"
#include "support/docx_reader.h"
#include "support/scratch_files.h"
#include "tlibrary/docx_writer.h"

using namespace tlibrary;
using testsupport::docxParagraphs;
using testsupport::ScratchDir;

TEST(DocxWriter, ParagraphsReadBackInOrder) {
    // Written text, and what a reader sees.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"", ""},
        {"a & b < c > d \"q\" 'r'", "a & b < c > d \"q\" 'r'"},
        {"  blanks kept  ", "  blanks kept  "},
        {"tab\there", "tab\there"},
        {"one\ntwo\r\nthree\rfour", "one\ntwo\nthree\nfour"},
        {"\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x9A", "\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x9A"},  // 中文：
    };
    DocxDocument document;
    std::vector<std::string> expected;
    // Both \r\n and a lone \r read back as \n.
    for (const auto& [written, read] : cases) {
        document.addParagraph(written);
        expected.push_back(read);
    }
    ScratchDir dir;
    const std::string path = dir.path("out.docx");
    document.save(path);
    EXPECT_EQ(docxParagraphs(path), expected);
}

TEST(DocxWriter, PackageHoldsTheTemplatePartsAsWellFormedXml) {
    ScratchDir dir;
    const std::string path = dir.path("empty.docx");
    DocxDocument().save(path);
    EXPECT_TRUE(docxParagraphs(path).empty());

    // Entries come back in archive order as name and content pairs.
    const auto entries = testsupport::zipEntries(path);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().first, "[Content_Types].xml");  // readers look for it first
    std::vector<std::string> names;
    for (const auto& [name, content] : entries) {
        names.push_back(name);
        EXPECT_TRUE(testsupport::wellFormedXml(content)) << name;
    }
    for (const char* part : {"_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels", "word/styles.xml"})
        EXPECT_NE(std::find(names.begin(), names.end(), part), names.end()) << part;
}

TEST(DocxWriter, RefusesTextADocumentCannotHold) {
    DocxDocument document;
    document.addParagraph("kept");
    // Control characters, a NUL, a code point XML refuses and malformed UTF-8 all throw.
    for (const std::string& text : {std::string("bad \x01 control"), std::string("nul \0 inside", 12),
                                    std::string("\xEF\xBF\xBF"), std::string("cut \xE4\xB8"),
                                    std::string("\xED\xA0\x80")}) {
        EXPECT_THROW(document.addParagraph(text), std::invalid_argument);
    }
    ScratchDir dir;
    document.save(dir.path("out.docx"));
    // A refused paragraph adds nothing: only the earlier one is saved.
    EXPECT_EQ(docxParagraphs(dir.path("out.docx")), std::vector<std::string>{"kept"});
}

TEST(DocxWriter, SaveReplacesWholeOrLeavesNothing) {
    ScratchDir dir;
    const std::string path = dir.path("out.docx");
    // A file already at the target must be replaced, not appended to.
    testsupport::writeText(path, "old");
    DocxDocument document;
    document.addParagraph("new");
    document.save(path);
    EXPECT_EQ(docxParagraphs(path), std::vector<std::string>{"new"});
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.docx"});  // no temporary file left

    // With the parent directory missing, save throws and must not create that directory.
    EXPECT_THROW(document.save(dir.path("missing/out.docx")), imaging::FileWriteError);
    EXPECT_FALSE(std::filesystem::exists(dir.path("missing")));
}
