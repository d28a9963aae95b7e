#include "tlibrary/ini_file.h"

#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "imaging/atomic_file.h"
#include "tlibrary/ini_document.h"
#include "tlibrary/locale_text.h"

namespace tlibrary {

namespace {

// A configuration file is a few lines; anything this large is not one, and
// reading it whole would only cost memory.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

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

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file's bytes, or nothing when it cannot be opened (missing, not
// accessible, a directory). Only a regular file is read: a FIFO or a device
// (/dev/zero) could block or never end. The open does not block on a FIFO.
std::optional<QByteArray> readConfigBytes(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const Descriptor file(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        fail(QStringLiteral("%1: cannot be read: %2").arg(label(path), errorText(errno)));
    if (S_ISDIR(info.st_mode))
        return std::nullopt;
    if (!S_ISREG(info.st_mode))
        fail(QStringLiteral("%1: is not a regular file").arg(label(path)));
    if (info.st_size > kMaxFileSize)
        fail(QStringLiteral("%1: is larger than %2 bytes").arg(label(path), QString::number(kMaxFileSize)));

    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("%1: cannot be read: %2").arg(label(path), errorText(errno)));
        }
        if (n == 0)
            return bytes;
        // The file may grow while it is read.
        if (bytes.size() + n > kMaxFileSize)
            fail(QStringLiteral("%1: is larger than %2 bytes").arg(label(path), QString::number(kMaxFileSize)));
        bytes.append(chunk, n);
    }
}

// A file that cannot be opened reads as empty; one that opens but cannot be
// read, decoded or parsed fails.
IniDocument load(const QString& path) {
    const auto bytes = readConfigBytes(path);
    if (!bytes)
        return IniDocument::parse(QString(), label(path));
    const auto text = decodeLocaleText(*bytes);
    if (!text)
        fail(QStringLiteral("%1: is not text in the system code page").arg(label(path)));
    return IniDocument::parse(*text, label(path));
}

// Writes beside the file and renames over it, so a failure part-way keeps the
// previous content. Where the directory takes no new file but the file itself
// is writable, the file is rewritten in place. Flushed to the disk every time:
// it holds every setting there is.
void save(const QString& path, const IniDocument& doc) {
    const auto bytes = encodeLocaleText(doc.serialise());
    if (!bytes)
        fail(QStringLiteral("%1: the new content has a character that the system code page cannot represent")
                 .arg(label(path)));
    try {
        imaging::AtomicFile file(QFile::encodeName(path).toStdString(), imaging::AtomicFile::Sync::Always,
                                 imaging::AtomicFile::Fallback::WriteInPlace);
        file.write(bytes->constData(), static_cast<std::size_t>(bytes->size()));
        file.commit();
    } catch (const imaging::FileWriteError& e) {
        fail(QStringLiteral("%1: %2").arg(label(path), QString::fromUtf8(e.what())));
    }
}

// Whatever goes wrong on the way (memory included) reaches the caller as the
// configuration error it is.
template <typename Body>
auto asIniError(const std::string& confFile, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const IniError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw IniError("\"" + confFile + "\": out of memory");
    } catch (const std::exception& e) {
        throw IniError("\"" + confFile + "\": " + e.what());
    }
}

}  // namespace

std::string readIni(const std::string& confFile, const std::string& node, const std::string& key,
                    const std::string& defaultValue) {
    return asIniError(confFile, [&] {
        const QString path = fromUtf8Argument(confFile, "the file name");
        const QString section = fromUtf8Argument(node, "the section name");
        const QString option = fromUtf8Argument(key, "the option name");
        const IniDocument doc = load(path);
        const auto value = doc.value(section, option);
        return value ? value->toStdString() : defaultValue;
    });
}

void writeIni(const std::string& confFile, const std::string& node, const std::string& key, const std::string& value) {
    asIniError(confFile, [&] {
        const QString path = fromUtf8Argument(confFile, "the file name");
        const QString section = fromUtf8Argument(node, "the section name");
        const QString option = fromUtf8Argument(key, "the option name");
        const QString text = fromUtf8Argument(value, "the value");
        IniDocument doc = load(path);
        doc.set(section, option, text);
        save(path, doc);
    });
}

}  // namespace tlibrary
