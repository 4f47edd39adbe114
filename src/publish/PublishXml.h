#pragma once
#include <QByteArray>
#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <span>
#include <vector>

namespace varnix {

// Reads a manifest for publishing: comments, the declaration and attribute
// values with their tabs and line breaks are kept; the blanks between
// elements are not, as every write indents anew. Raises TError naming the
// file and, for text that is not XML, the line and column.
pugi::xml_document ReadManifestFile(const QString &path);

// The same for a manifest's text already in memory.
pugi::xml_document ParseManifestText(const QByteArray &utf8, const QString &path);

// The text every write produces: an XML declaration, one element per line
// indented by two blanks per level, so that the same document always gives
// the same bytes and a changed entry changes only its own line.
QByteArray ManifestText(const pugi::xml_document &manifest);

// The element children of a node in document order.
std::vector<pugi::xml_node> Elements(pugi::xml_node parent);

// An attribute's value; none when it is missing (as opposed to empty).
std::optional<QString> AttributeValue(pugi::xml_node element, const char *name);

// An attribute the publisher needs; a missing one raises TError naming the
// element and the attribute.
QString NeededAttribute(pugi::xml_node element, const char *name);

// Sets an attribute, appending it when missing.
void SetAttribute(pugi::xml_node element, const char *name, const QString &value);

// Puts the named attributes first, in the order given, and the others
// after them as they stood, so that every entry of a kind reads alike.
// Null names are skipped.
void OrderAttributes(pugi::xml_node element, std::span<const char *const> order);

} // namespace varnix
