#pragma once
#include "manifest/FileEntry.h"
#include "platform/CurrentFolder.h"

#include <QString>

#include <optional>
#include <vector>

namespace varnix {

// An add-on product of the catalogue: each element child is a file entry.
struct TCatalogueProduct {
    QString element;
    std::optional<QString> language;
    std::optional<QString> name;
    std::optional<QString> info;
    std::vector<TFileEntry> files;

    // The name the selector lists; a missing one raises a format error.
    QString Name() const;
};

// The catalogue manifest: the add-on products (the `Products` element's
// children) and the entries of the updater's own builds (the `Updater`
// element's).
struct TCatalogueManifest {
    bool hasProducts = false;
    std::vector<TCatalogueProduct> products;
    std::vector<TFileEntry> updateEntries;

    // The products; a manifest without a `Products` element raises a
    // format error. A manifest about to go hands them over, so that a loop
    // over a read's products keeps them.
    const std::vector<TCatalogueProduct> &Products() const &;
    std::vector<TCatalogueProduct> Products() &&;
};

// Reads the catalogue's text. A text that is not well-formed XML raises
// TError (ParseManifest).
TCatalogueManifest ReadCatalogueManifest(const QString &text);

// Whether a product is published for the language id (exact comparison; a
// product without `language` belongs to none).
bool IsProductOfLanguage(const TCatalogueProduct &product, const QString &langId);

// Every product with exactly this language id and name, in document order.
// Duplicates are all kept: their files are handled one after another.
std::vector<const TCatalogueProduct *> ApplicableProducts(const TCatalogueManifest &manifest,
                                                          const QString &langId, const QString &productName);

// The local path of a product's file entry from its `save`; none when the
// path is refused, and the entry is then skipped.
std::optional<QString> CatalogueFileLocalPath(const TFileEntry &fileEntry,
                                              const QString &folder = CurrentFolder());

// The product's `info` with every "|" turned into a line break (CR LF).
QString InformationText(const TCatalogueProduct &product);

// The two files of a newer updater build: the entries of the update helper
// and of the updater's own program file.
struct TUpdateEntries {
    TFileEntry helper;
    TFileEntry build;
};

// The last helper entry and the last build entry under `Updater`; none when
// the element or either role is missing. An entry without `url` raises.
std::optional<TUpdateEntries> FindUpdateEntries(const TCatalogueManifest &manifest);

// The file name of an update entry's `url`: the text after its last "/",
// "\" or ":".
QString UpdateFileName(const QString &url);

} // namespace varnix
