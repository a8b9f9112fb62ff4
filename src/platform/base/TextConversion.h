// The one crossing between the program's byte strings (the system code page, UTF-8 here) and
// Qt's QString; nothing else in the program converts between the two.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace quelton {

inline QString toQString(std::string_view bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string toBytes(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace quelton
