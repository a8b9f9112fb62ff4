// Images built into the program or into Qt. PNGs are read by Qt's own PNG reader alone: left to
// guess the format, the image reader first loads every image-format plugin to ask each whether
// it reads the file, which costs the start-up several milliseconds and the memory of the plugins.
// The program's own images are raw pixels, which need no decoder at all.
#pragma once

#include <QFile>
#include <QImage>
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

// A square image of raw premultiplied ARGB32 pixels in this machine's byte order, row after row,
// as the build renders the program's icon; null when the resource is missing or not that size.
inline QPixmap readBuiltInPixels(const QString& resource, int size)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != static_cast<qsizetype>(size) * size * 4)
        return {};
    const QImage pixels(reinterpret_cast<const uchar*>(bytes.constData()), size, size, size * 4,
                        QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(pixels.copy());
}

} // namespace quelton
