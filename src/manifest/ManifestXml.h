#pragma once
#include "manifest/Utils.h"
#include "transfer/DownloadJobs.h"

#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace varnix {

class TCheckedFiles;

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

// Whether the attribute is present and equal to `value`, code unit by code
// unit. Attributes that are only compared may be missing: they never match.
bool AttributeEquals(pugi::xml_node element, const char *name, const QString &value);

// Whether the local copy of a manifest file entry must be fetched: always when
// the file is missing; otherwise unless the entry's hash is "0" (never
// compared) or equals the file's hash text, which `files` reads or
// remembers. The hash is read only when the file exists.
bool LocalCopyDiffers(const QString &localPath, pugi::xml_node entry, const char *hashAttribute,
                      TCheckedFiles &files);
bool LocalCopyDiffers(const QString &localPath, pugi::xml_node entry, const char *hashAttribute);

// What a file entry says its file must be: the CRC-32 its hash attribute
// names, unless that is "0" (never compared) or no hash text, the SHA-256
// of its sha256 attribute when it has one, and its EntrySize. A sha256 that
// is not 64 hex digits matches no file, so the download of that file fails.
TExpectedHashes EntryHashes(pugi::xml_node entry, const char *hashAttribute);

// The file's length that an entry's size attribute gives in decimal digits;
// none when it has none or another text.
std::optional<qint64> EntrySize(pugi::xml_node entry);

} // namespace varnix
