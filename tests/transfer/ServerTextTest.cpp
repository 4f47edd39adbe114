/*
 * Feeds DecodeServerText a table of byte strings, each paired with its expected text, and names
 * the failing row.
 */
#include "transfer/ServerText.h"

#include <gtest/gtest.h>

using varnix::DecodeServerText;

TEST(DecodeServerText, ReadsUtf8AndCodePage1251AndDropsTheByteOrderMark)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text;
    };
    // Bytes that are not valid UTF-8 are expected to be read as code page 1251: C0 AF becomes
    // "АЇ", and FF FE 3C 00 becomes four characters, the last a NUL, hence the explicit length 4.
    const Case cases[] = {
        {"empty", QByteArray(), QString()},
        {"ascii", QByteArrayLiteral("<a b=\"1\"/>"), QStringLiteral("<a b=\"1\"/>")},
        {"utf-8 with mark", QByteArrayLiteral("\xEF\xBB\xBF<x>\xC3\xA9</x>"), QStringLiteral("<x>é</x>")},
        {"utf-8 Cyrillic", QByteArrayLiteral("\xD0\x9F\xD1\x80\xD0\xB8"), QStringLiteral("При")},
        {"cp1251 Cyrillic", QByteArrayLiteral("\xCF\xF0\xE8\xE2\xE5\xF2"), QStringLiteral("Привет")},
        {"cp1251 specials", QByteArrayLiteral("\x88\xB9\xA8\xB8"), QStringLiteral("€№Ёё")},
        {"only a mark", QByteArrayLiteral("\xEF\xBB\xBF"), QString()},
        {"overlong utf-8 is not utf-8", QByteArrayLiteral("\xC0\xAF"), QStringLiteral("АЇ")},
        {"utf-16 is not detected", QByteArrayLiteral("\xFF\xFE<\x00"), QString::fromUtf16(u"яю<\u0000", 4)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeServerText(c.bytes), c.text) << c.name;
}
