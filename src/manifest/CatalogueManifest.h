#pragma once
#include "platform/CurrentFolder.h"

#include <QString>

#include <optional>
#include <pugixml.hpp>
#include <vector>

namespace varnix {

// The `Products` element, the list of add-on products; a manifest without it
// raises a format error.
pugi::xml_node ProductsElement(const pugi::xml_document &manifest);

// Whether a product entry is published for the language id (exact
// comparison; a product without `language` belongs to none).
bool IsProductOfLanguage(pugi::xml_node product, const QString &langId);

// Every product entry with exactly this language id and name, in document
// order. Duplicates are all kept: their files are handled one after another.
std::vector<pugi::xml_node> ApplicableProducts(const pugi::xml_document &manifest, const QString &langId,
                                               const QString &productName);

// The local path of a product's file entry from its `save`; none when the
// path is refused, and the entry is then skipped.
std::optional<QString> CatalogueFileLocalPath(pugi::xml_node fileEntry,
                                              const QString &folder = CurrentFolder());

// The product's `info` with every "|" turned into a line break (CR LF).
QString InformationText(pugi::xml_node product);

// The two files of a newer updater build: the entries of the update helper
// and of the updater's own program file.
struct TUpdateEntries {
    pugi::xml_node helper;
    pugi::xml_node build;
};

// The last helper entry and the last build entry under `Updater`; none when
// the element or either role is missing. An entry without `url` raises.
std::optional<TUpdateEntries> FindUpdateEntries(const pugi::xml_document &manifest);

// The file name of an update entry's `url`: the text after its last "/",
// "\" or ":".
QString UpdateFileName(const QString &url);

} // namespace varnix
