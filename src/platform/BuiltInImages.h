// Images built into the program or into Qt, read by Qt's own PNG reader alone: left to guess the
// format, the image reader first loads every image-format plugin to ask each whether it reads
// the file, which costs the start-up several milliseconds and the memory of the plugins.
#pragma once

#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace quelton {

inline QPixmap readBuiltInPng(const QString& resource)
{
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace quelton
