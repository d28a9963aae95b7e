#pragma once
// Pixel size of a picture file, read from its header with the engine's own
// picture layer, so that the window shows the size the conversion works with.
#include <QSize>
#include <QString>

#include <optional>

// No value when the file is no picture or its header is damaged.
std::optional<QSize> readPictureSize(const QString& path);
