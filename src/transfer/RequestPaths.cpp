/*
 * Turns an address into an ASCII request path in one pass over its UTF-8 bytes, copying each byte
 * that may stand and writing any other as three characters.
 */
#include "RequestPaths.h"

#include <string_view>

namespace varnix {

namespace {
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Allowed as they stand in a path segment, a query and between them: the
// unreserved characters, the sub-delimiters, and ":@/?".
bool KeptAsIs(char c)
{
    static constexpr std::string_view Marks = "-._~!$&'()*+,;=:@/?";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           Marks.find(c) != std::string_view::npos;
}
} // namespace

std::optional<QString> EncodedRequestPath(const QString &address)
{
    if (!address.startsWith(u'/'))
        return std::nullopt;
    const QByteArray bytes = address.toUtf8();
    QByteArray encoded;
    encoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Only the "%" is judged here and its digits pass later as plain characters: "%2F" stays
        // whole, while "%zz" becomes "%25zz".
        const bool alreadyEncoded =
            c == '%' && i + 2 < bytes.size() && IsHexDigit(bytes[i + 1]) && IsHexDigit(bytes[i + 2]);
        if (KeptAsIs(c) || alreadyEncoded) {
            encoded += c;
            continue;
        }
        static constexpr char Hex[] = "0123456789ABCDEF";
        // A signed char would give a negative index for bytes above 0x7F; "é" comes out as
        // "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += Hex[byte >> 4];
        encoded += Hex[byte & 0x0F];
    }
    return QString::fromLatin1(encoded);
}

} // namespace varnix
