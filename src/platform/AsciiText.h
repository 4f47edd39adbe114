#pragma once
#include <QString>
#include <QStringView>

namespace varnix {

// Only the letters A-Z fold to a-z; every other character stays as it is,
// so no locale or Unicode folding applies.
inline char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

// Equal when only the letters A-Z and a-z differ in case.
inline bool SameTextAscii(QStringView left, QStringView right)
{
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i)
        if (AsciiLower(left[i].unicode()) != AsciiLower(right[i].unicode()))
            return false;
    return true;
}

// The text with the letters A-Z folded, as a key for SameTextAscii's sense
// of equality.
inline QString FoldAsciiLetters(QString text)
{
    for (QChar &c : text)
        c = QChar(AsciiLower(c.unicode()));
    return text;
}

} // namespace varnix
