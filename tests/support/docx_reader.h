#pragma once
// Reads back what a Word document (.docx) holds, for tests of its writer.
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The archive's entries (name, content) in their stored order; throws on a
// file that is no zip archive.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path);

// True when `xml` is well-formed XML.
bool wellFormedXml(const std::string& xml);

// The texts of the body's paragraphs in order: text runs joined, a tab stop as
// "\t" and a line break as "\n". Throws when word/document.xml is missing or
// not well-formed.
std::vector<std::string> docxParagraphs(const std::string& path);

}  // namespace testsupport
