#pragma once
#include "manifest/FileEntry.h"

#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace varnix {

// The XML side of the manifest readers; nothing above them sees a node.

// Parses a decoded manifest text. Entity declarations are skipped, never
// expanded. A text that is not well-formed raises TError with the parser's
// description and the line and column where it stopped. The readers use the
// default options; a writer keeps comments and layout with more.
pugi::xml_document ParseManifest(const QString &text, unsigned options = pugi::parse_default);

// The element children of a node in document order; stray text between
// elements is not an entry.
std::vector<pugi::xml_node> ChildElements(pugi::xml_node parent);

// The value of an attribute the caller needs; a missing attribute (as
// opposed to an empty one) raises a format error naming element and attribute.
QString RequiredAttribute(pugi::xml_node element, const char *name);

// An attribute's value; none when it is missing (as opposed to empty) or
// no name is given.
std::optional<QString> OptionalAttribute(pugi::xml_node element, const char *name);

// Whether the attribute is present and equal to `value`, code unit by code
// unit. Attributes that are only compared may be missing: they never match.
bool AttributeEquals(pugi::xml_node element, const char *name, const QString &value);

// A file entry as its format names its attributes.
TFileEntry ReadFileEntry(pugi::xml_node entry, const TEntryFormat &format);

} // namespace varnix
