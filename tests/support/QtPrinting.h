#pragma once
#include <QByteArray>
#include <QRect>
#include <QString>
#include <ostream>

// Failure messages show Qt strings as text instead of raw bytes.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray &bytes, std::ostream *out) { *out << '"' << bytes.toStdString() << '"'; }

// Rectangles as x,y width x height, in assertions and in messages.
inline std::ostream &operator<<(std::ostream &out, const QRect &rect)
{
    return out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}
