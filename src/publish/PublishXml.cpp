/*
 * Turns manifest bytes into a pugixml document and back into text, with small helpers that read,
 * set and reorder attributes in between. Bytes are decoded and turned into UTF-8 before parsing,
 * so the strings inside a document convert with fromUtf8 and toUtf8 throughout. Text that cannot
 * be parsed and a needed attribute that is missing are raised as TError. The nodes and attributes
 * passed around are handles into the document, which must outlive them.
 */
#include "PublishXml.h"

#include "platform/TError.h"
#include "transfer/ServerText.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <sstream>

namespace varnix {

namespace {
// Attribute values keep their tabs and line breaks: the news text of a bot
// product ends its lines with tabs.
constexpr unsigned KeepingParse = pugi::parse_full & ~pugi::parse_wconv_attribute;

QString PositionText(const QByteArray &utf8, std::ptrdiff_t offset)
{
    const QByteArrayView before =
        QByteArrayView(utf8).first(qBound(qsizetype(0), qsizetype(offset), utf8.size()));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return QStringLiteral("line %1, column %2")
        .arg(before.count('\n') + 1)
        .arg(QString::fromUtf8(before.sliced(lineStart)).size() + 1);
}

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }
} // namespace

pugi::xml_document ParseManifestText(const QByteArray &bytes, const QString &path)
{
    // Makers have written manifests in code page 1251 too; they are read as
    // the updater reads them and written back in UTF-8.
    const QByteArray utf8 = DecodeServerText(bytes).toUtf8();
    pugi::xml_document document;
    // The encoding is given outright because the bytes are UTF-8 by now, even when the declaration
    // still names another code page.
    const pugi::xml_parse_result result = document.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), KeepingParse, pugi::encoding_utf8);
    if (!result)
        throw TError(QStringLiteral("The manifest \"%1\" is not XML: %2 at %3")
                         .arg(Native(path), QString::fromUtf8(result.description()),
                              PositionText(utf8, result.offset)));
    if (!document.document_element())
        throw TError(QStringLiteral("The manifest \"%1\" has no document element.").arg(Native(path)));
    // It is written back in UTF-8, whatever it was read in.
    if (pugi::xml_attribute encoding = document.first_child().attribute("encoding");
        document.first_child().type() == pugi::node_declaration && encoding)
        encoding.set_value("utf-8");
    return document;
}

pugi::xml_document ReadManifestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(
            QStringLiteral("Cannot read the manifest \"%1\": %2").arg(Native(path), file.errorString()));
    return ParseManifestText(file.readAll(), path);
}

QByteArray ManifestText(const pugi::xml_document &manifest)
{
    std::ostringstream text;
    // pugixml's own default declaration names no encoding, so one that does is written here and
    // the library's is switched off below. A declaration already in the document is a node of its
    // own and is saved with the rest, so the text gets just one.
    if (manifest.first_child().type() != pugi::node_declaration)
        text << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    manifest.save(text, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(text.str());
}

// The handles are gathered before the caller sees them, so siblings may be added or removed while
// the result is walked.
std::vector<pugi::xml_node> Elements(pugi::xml_node parent)
{
    std::vector<pugi::xml_node> elements;
    for (const pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element)
            elements.push_back(child);
    }
    return elements;
}

std::optional<QString> AttributeValue(pugi::xml_node element, const char *name)
{
    const pugi::xml_attribute attribute = element.attribute(name);
    // value() gives an empty text for a missing attribute too, so only the handle tells missing
    // from empty.
    if (!attribute)
        return std::nullopt;
    return QString::fromUtf8(attribute.value());
}

QString NeededAttribute(pugi::xml_node element, const char *name)
{
    std::optional<QString> value = AttributeValue(element, name);
    if (!value)
        throw TError(QStringLiteral("Manifest format error: element \"%1\" has no attribute \"%2\"")
                         .arg(QString::fromUtf8(element.name()), QString::fromUtf8(name)));
    return *value;
}

void SetAttribute(pugi::xml_node element, const char *name, const QString &value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

// Moves only what is out of place. With attributes c, a, b and the order a, b, the a goes to the
// front (a, c, b), then b goes behind it (a, b, c). A name the element lacks leaves `placed`
// alone, so the next one follows the last that was found. Each name may stand in `order` only
// once, as a repeat would remove the attribute `placed` refers to.
void OrderAttributes(pugi::xml_node element, std::span<const char *const> order)
{
    pugi::xml_attribute placed; // the last attribute already in its place
    for (const char *name : order) {
        const pugi::xml_attribute attribute = name ? element.attribute(name) : pugi::xml_attribute();
        if (!attribute)
            continue;
        const bool inPlace =
            placed ? placed.next_attribute() == attribute : element.first_attribute() == attribute;
        if (!inPlace) {
            // Removing the attribute frees its text, so the value is copied first.
            const std::string value = attribute.value();
            element.remove_attribute(attribute);
            pugi::xml_attribute moved =
                placed ? element.insert_attribute_after(name, placed) : element.prepend_attribute(name);
            moved.set_value(value.c_str());
            placed = moved;
        } else {
            placed = attribute;
        }
    }
}

} // namespace varnix
