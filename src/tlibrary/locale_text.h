#pragma once
// Text in the process's locale code page: the ANSI code page on Windows,
// UTF-8 elsewhere (as Qt's system converter takes it).
#include <QByteArray>
#include <QString>

#include <optional>

namespace tlibrary {

// The bytes as text, or nothing when they are not valid in the code page.
// A byte-order mark is not recognised: it stays in the text as U+FEFF.
std::optional<QString> decodeLocaleText(const QByteArray& bytes);

// The text as bytes, or nothing when a character cannot be represented.
std::optional<QByteArray> encodeLocaleText(const QString& text);

}  // namespace tlibrary
