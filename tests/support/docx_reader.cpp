/*
 * Reads a .docx back for writer tests. zipEntries loads every archive entry into memory through
 * libzip, and wellFormedXml runs QXmlStreamReader to the end and reports whether it hit an error.
 * docxParagraphs takes word/document.xml from those entries and streams through it to rebuild each
 * paragraph's text.
 */
#include "support/docx_reader.h"

#include <QXmlStreamReader>

#include <zip.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& path) {
    int error = 0;
    // zip_discard closes the archive without writing anything back, which suits a read-only open,
    // and it also runs if a later throw leaves the scope.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &error), zip_discard);
    if (!archive) throw std::runtime_error("not a zip archive: " + path);
    std::vector<std::pair<std::string, std::string>> entries;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), i, 0, &stat) != 0) throw std::runtime_error("cannot stat an entry");
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), i, 0), zip_fclose);
        if (!file) throw std::runtime_error(std::string("cannot open entry ") + stat.name);
        // Reads exactly the size the entry's stat gives; anything shorter throws rather than
        // returning a truncated entry.
        std::string content(static_cast<std::size_t>(stat.size), '\0');
        if (zip_fread(file.get(), content.data(), content.size()) != static_cast<zip_int64_t>(content.size()))
            throw std::runtime_error(std::string("cannot read entry ") + stat.name);
        entries.emplace_back(stat.name, std::move(content));
    }
    return entries;
}

bool wellFormedXml(const std::string& xml) {
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    while (!reader.atEnd()) reader.readNext();
    return !reader.hasError();
}

std::vector<std::string> docxParagraphs(const std::string& path) {
    std::string document;
    bool found = false;
    // If several entries share the name, the last one is kept.
    for (auto& [name, content] : zipEntries(path))
        if (name == "word/document.xml") {
            document = std::move(content);
            found = true;
        }
    if (!found) throw std::runtime_error("no word/document.xml in " + path);

    const QString wml = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    QXmlStreamReader reader(QByteArray::fromStdString(document));
    std::vector<std::string> paragraphs;
    QString current;
    bool inBody = false;
    while (!reader.atEnd()) {
        reader.readNext();
        // Only elements in the WordprocessingML namespace count; a "t" or "p" in any other
        // namespace is ignored.
        if (reader.isStartElement() && reader.namespaceUri() == wml) {
            const auto name = reader.name();
            // A paragraph's start clears the text only inside the body, while t, tab and br append
            // wherever they occur. readElementText consumes up to the t's end element, so its text
            // is not seen again.
            if (name == QLatin1String("body")) inBody = true;
            else if (inBody && name == QLatin1String("p")) current.clear();
            else if (name == QLatin1String("t")) current += reader.readElementText();
            else if (name == QLatin1String("tab")) current += QLatin1Char('\t');
            else if (name == QLatin1String("br")) current += QLatin1Char('\n');
        } else if (reader.isEndElement() && reader.namespaceUri() == wml && reader.name() == QLatin1String("p")) {
            // Each w:p end element pushes the text gathered since the last w:p start inside the
            // body.
            paragraphs.push_back(current.toStdString());
        }
    }
    if (reader.hasError()) throw std::runtime_error("word/document.xml is not well-formed: " +
                                                    reader.errorString().toStdString());
    return paragraphs;
}

}  // namespace testsupport
