#pragma once
#include <QByteArray>

namespace varnix::test {

// The same bytes for the same seed on every run.
QByteArray RandomBytes(quint32 seed, qsizetype size);
// Lines of words: text that compresses as scripts do.
QByteArray TextBytes(quint32 seed, qsizetype size);

} // namespace varnix::test
