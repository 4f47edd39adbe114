#pragma once
#include <QStringView>

namespace varnix {

// Equal when only the letters A-Z and a-z differ in case; every other
// character must match exactly, so no locale or Unicode folding applies.
inline bool SameTextAscii(QStringView left, QStringView right)
{
    if (left.size() != right.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    for (qsizetype i = 0; i < left.size(); ++i)
        if (lower(left[i].unicode()) != lower(right[i].unicode()))
            return false;
    return true;
}

} // namespace varnix
