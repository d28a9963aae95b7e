#include "tlibrary/ini_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "tlibrary/ini_document.h"
#include "tlibrary/locale_text.h"

namespace tlibrary {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw IniError(message.toStdString());
}

// Arguments arrive as UTF-8; anything else is not a text.
QString fromUtf8Argument(const std::string& bytes, const char* what) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        throw IniError(std::string(what) + " is not valid UTF-8 text");
    return text;
}

QString label(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// A file that cannot be opened reads as empty; one that opens but cannot be
// read, decoded or parsed fails.
IniDocument load(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return IniDocument::parse(QString(), label(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("%1: cannot be read: %2").arg(label(path), file.errorString()));
    const auto text = decodeLocaleText(bytes);
    if (!text)
        fail(QStringLiteral("%1: is not text in the system code page").arg(label(path)));
    return IniDocument::parse(*text, label(path));
}

// Writes beside the file and renames over it, so a failure part-way keeps
// the previous content.
void save(const QString& path, const IniDocument& doc) {
    const auto bytes = encodeLocaleText(doc.serialise());
    if (!bytes)
        fail(QStringLiteral("%1: the new content has a character that the system code page cannot represent")
                 .arg(label(path)));
    const QFileInfo info(path);
    if (info.exists() && (info.isDir() || !info.isWritable()))
        fail(QStringLiteral("%1: cannot be written").arg(label(path)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1: cannot be opened for writing: %2").arg(label(path), file.errorString()));
    if (file.write(*bytes) != bytes->size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(QStringLiteral("%1: writing failed: %2").arg(label(path), reason));
    }
    if (!file.commit())
        fail(QStringLiteral("%1: writing failed: %2").arg(label(path), file.errorString()));
}

}  // namespace

std::string readIni(const std::string& confFile, const std::string& node, const std::string& key,
                    const std::string& defaultValue) {
    const QString path = fromUtf8Argument(confFile, "the file name");
    const QString section = fromUtf8Argument(node, "the section name");
    const QString option = fromUtf8Argument(key, "the option name");
    const IniDocument doc = load(path);
    const auto value = doc.value(section, option);
    return value ? value->toStdString() : defaultValue;
}

void writeIni(const std::string& confFile, const std::string& node, const std::string& key, const std::string& value) {
    const QString path = fromUtf8Argument(confFile, "the file name");
    const QString section = fromUtf8Argument(node, "the section name");
    const QString option = fromUtf8Argument(key, "the option name");
    const QString text = fromUtf8Argument(value, "the value");
    IniDocument doc = load(path);
    doc.set(section, option, text);
    save(path, doc);
}

}  // namespace tlibrary
