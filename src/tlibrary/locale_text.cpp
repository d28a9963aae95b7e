#include "tlibrary/locale_text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tlibrary {

std::optional<QString> decodeLocaleText(const QByteArray& bytes) {
    // Stateless: a multi-byte sequence cut off at the end is an error, not pending input.
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encodeLocaleText(const QString& text) {
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

}  // namespace tlibrary
