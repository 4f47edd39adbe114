#include "ManifestXml.h"

#include "Utils.h"
#include "platform/TError.h"
#include "verified/CheckedFiles.h"

#include <QByteArray>

#include <algorithm>

namespace varnix {

namespace {
// Line and column (in characters) of a byte offset into the UTF-8 text.
QString PositionText(const QByteArray &utf8, std::ptrdiff_t offset)
{
    const QByteArrayView before =
        QByteArrayView(utf8).first(qBound(qsizetype(0), qsizetype(offset), utf8.size()));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}
} // namespace

pugi::xml_document ParseManifest(const QString &text, unsigned options)
{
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

namespace {
const char *RequiredValue(pugi::xml_node element, const char *name)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute) {
        throw TError(QStringLiteral("Manifest format error: element \"%1\" has no attribute \"%2\"")
                         .arg(QString::fromUtf8(element.name()), QString::fromUtf8(name)));
    }
    return attribute.value();
}
} // namespace

QString RequiredAttribute(pugi::xml_node element, const char *name)
{
    return QString::fromUtf8(RequiredValue(element, name));
}

bool AttributeEquals(pugi::xml_node element, const char *name, const QString &value)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    return attribute && QString::fromUtf8(attribute.value()) == value;
}

bool LocalCopyDiffers(const QString &localPath, pugi::xml_node entry, const char *hashAttribute,
                      TCheckedFiles &files)
{
    if (!files.Find(localPath))
        return true;
    // Compared as the document's own bytes: a hash text is plain digits.
    const QUtf8StringView expected(RequiredValue(entry, hashAttribute));
    return expected != "0" && !IsHashTextOf(expected, files.Crc32());
}

bool LocalCopyDiffers(const QString &localPath, pugi::xml_node entry, const char *hashAttribute)
{
    TCheckedFiles files;
    return LocalCopyDiffers(localPath, entry, hashAttribute, files);
}

TExpectedHashes EntryHashes(pugi::xml_node entry, const char *hashAttribute)
{
    TExpectedHashes hashes;
    const char *hashText = entry.attribute(hashAttribute).value();
    bool isNumber = false;
    const auto crc = static_cast<std::uint32_t>(QByteArray(hashText).toLongLong(&isNumber));
    if (isNumber && crc != 0 && IsHashTextOf(QUtf8StringView(hashText), crc))
        hashes.crc32 = crc;
    if (const pugi::xml_attribute sha256 = entry.attribute("sha256"))
        hashes.sha256 = QString::fromUtf8(sha256.value());
    hashes.size = EntrySize(entry);
    return hashes;
}

std::optional<qint64> EntrySize(pugi::xml_node entry)
{
    const QByteArray text(entry.attribute("size").value());
    if (text.isEmpty() ||
        !std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool isNumber = false;
    const qint64 size = text.toLongLong(&isNumber);
    return isNumber ? std::optional<qint64>(size) : std::nullopt;
}

} // namespace varnix
