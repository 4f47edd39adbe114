/*
 * Fills its buffers from a QRandomGenerator made anew inside the call, so the result depends on
 * the seed and size given and not on earlier calls.
 */
#include "TestBytes.h"

#include <QRandomGenerator>

namespace varnix::test {

QByteArray RandomBytes(quint32 seed, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char &byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return bytes;
}

QByteArray TextBytes(quint32 seed, qsizetype size)
{
    static const char *const words[] = {"local",  "function", "end",   "return", "if", "then",
                                        "route",  "harvest",  "field", "=",      "(",  ")",
                                        "player", "x",        "y",     "42"};
    QRandomGenerator random(seed);
    QByteArray text;
    while (text.size() < size) {
        text += words[random.bounded(16)];
        text += random.bounded(8) == 0 ? '\n' : ' ';
    }
    // A word and its separator go in whole, so the loop can end past size; the cut makes the
    // length exact.
    text.truncate(size);
    return text;
}

} // namespace varnix::test
