#include "transfer/RequestPaths.h"

#include <gtest/gtest.h>

using namespace varnix;

TEST(EncodedRequestPath, EncodesWhatAPathMayNotHoldAndKeepsTheRest)
{
    struct Case {
        const char16_t *address;
        const char *encoded;
    };
    const Case cases[] = {
        {u"/files/a.dll", "/files/a.dll"},
        {u"/update/zoz/Scripts/a b.lua", "/update/zoz/Scripts/a%20b.lua"},
        {u"/a#b.dll", "/a%23b.dll"}, // a name, not a fragment
        {u"/dir\\a.dll", "/dir%5Ca.dll"},
        {u"/get?file=a.dll&v=2", "/get?file=a.dll&v=2"},
        {u"/a%20b.dll", "/a%20b.dll"}, // already encoded by the maker
        {u"/100%.dll", "/100%25.dll"},
        {u"/a%2.dll", "/a%252.dll"},
        {u"/файл.txt", "/%D1%84%D0%B0%D0%B9%D0%BB.txt"},
        {u"/a\"<>^`{|}.dll", "/a%22%3C%3E%5E%60%7B%7C%7D.dll"},
        {u"/a\r\nHost: evil", "/a%0D%0AHost:%20evil"},
        {u"/@127.0.0.1:18099/x", "/@127.0.0.1:18099/x"}, // a path on the manifest's own host
        {u"//other/x", "//other/x"},
    };
    for (const Case &c : cases) {
        const auto encoded = EncodedRequestPath(QString::fromUtf16(c.address));
        ASSERT_TRUE(encoded.has_value()) << c.encoded;
        EXPECT_EQ(*encoded, QLatin1String(c.encoded));
    }
}

TEST(EncodedRequestPath, RefusesAddressesThatAreNoPath)
{
    for (const char *address :
         {"@127.0.0.1:18099/x", "a.dll", "", "http://evil/a.dll", "evil.example:80/a", " /a.dll", "\\a.dll"})
        EXPECT_FALSE(EncodedRequestPath(QString::fromLatin1(address)).has_value()) << address;
}
