/*
 * Turns decoded manifest text into a pugixml tree and reads file entries out of it. ParseManifest
 * encodes the text as UTF-8 and, on failure, has PositionText translate the parser's byte offset
 * in that buffer into a line and column. ReadFileEntry gathers an entry's attributes under the
 * names its format gives. OptionalAttribute keeps a missing attribute apart from an empty one, and
 * RequiredAttribute builds on it. Nodes only point into their document, so it must outlive them.
 */
#include "ManifestXml.h"

#include "platform/TError.h"

#include <QByteArray>

#include <algorithm>

namespace varnix {

namespace {
// Line and column (in characters) of a byte offset into the UTF-8 text.
QString PositionText(const QByteArray &utf8, std::ptrdiff_t offset)
{
    // Clamped because first() needs a length between zero and the buffer's size.
    const QByteArrayView before =
        QByteArrayView(utf8).first(qBound(qsizetype(0), qsizetype(offset), utf8.size()));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    // Decoded before counting, so that "é", two bytes in UTF-8, moves the column by one.
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}
} // namespace

pugi::xml_document ParseManifest(const QString &text, unsigned options)
{
    // load_buffer parses a copy of its own, so these bytes may go when the function returns.
    const QByteArray utf8 = text.toUtf8();
    pugi::xml_document document;
    // Whatever the options, only the predefined and numeric character
    // references are replaced.
    const pugi::xml_parse_result result = document.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), options, pugi::encoding_utf8);
    if (!result) {
        throw TError(QStringLiteral("XML parse error: %1 at %2")
                         .arg(QString::fromUtf8(result.description()), PositionText(utf8, result.offset)));
    }
    return document;
}

std::vector<pugi::xml_node> ChildElements(pugi::xml_node parent)
{
    std::vector<pugi::xml_node> elements;
    for (const pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element)
            elements.push_back(child);
    }
    return elements;
}

QString RequiredAttribute(pugi::xml_node element, const char *name)
{
    return RequiredValue(OptionalAttribute(element, name), QString::fromUtf8(element.name()), name);
}

bool AttributeEquals(pugi::xml_node element, const char *name, const QString &value)
{
    // A missing attribute reads as "", so without the first test it would equal an empty `value`.
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute && QString::fromUtf8(attribute.value()) == value;
}

std::optional<QString> OptionalAttribute(pugi::xml_node element, const char *name)
{
    if (!name)
        return std::nullopt;
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute ? std::optional(QString::fromUtf8(attribute.value())) : std::nullopt;
}

namespace {
// Missing and empty both come out as an empty string here, unlike with OptionalAttribute.
std::string TextValue(pugi::xml_node element, const char *name) { return element.attribute(name).value(); }

std::optional<qint64> SizeValue(pugi::xml_node element)
{
    const pugi::xml_attribute size = element.attribute("size");
    bool isNumber = false;
    const QByteArray text(size.value());
    // Plain decimal digits only: no sign, space or other base.
    if (!size || text.isEmpty() ||
        !std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Digits alone can still overflow: 9223372036854775807 is the largest size read, and one more
    // gives none.
    const qint64 value = text.toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(value) : std::nullopt;
}
} // namespace

TFileEntry ReadFileEntry(pugi::xml_node entry, const TEntryFormat &format)
{
    return {.format = &format,
            .element = QString::fromUtf8(entry.name()),
            .savePath = OptionalAttribute(entry, format.path),
            .url = OptionalAttribute(entry, format.url),
            .hash = OptionalAttribute(entry, format.hash),
            .sha256 = OptionalAttribute(entry, "sha256"),
            .size = SizeValue(entry),
            .chunkIndex = TextValue(entry, "chunkIndex"),
            .chunkIndexSha256 = TextValue(entry, "chunkIndexSha256"),
            .signature = OptionalAttribute(entry, "signature")};
}

} // namespace varnix
