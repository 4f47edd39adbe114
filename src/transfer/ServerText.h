#pragma once
#include <QByteArray>
#include <QString>

namespace varnix {

// The text of a server document: UTF-8 when the bytes are valid UTF-8,
// otherwise code page 1251; a leading byte-order mark is removed.
QString DecodeServerText(const QByteArray &bytes);

} // namespace varnix
