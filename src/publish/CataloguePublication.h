#pragma once
#include <QString>
#include <QStringList>

namespace pugi {
class xml_document;
} // namespace pugi

namespace varnix {

class TReleaseFolder;

struct TPublicationRequest {
    // The product that new files join; empty: new files are left out.
    QString product;
    // Whether entries whose files are gone are dropped.
    bool prune = false;
    // What a new file's `url` starts with, before its path below the folder.
    QString urlPrefix = QStringLiteral("/");
};

// What a publication did, by manifest path.
struct TPublicationReport {
    QStringList updated;
    QStringList added;
    QStringList pruned;
    QStringList missing; // entries whose files are gone, kept
    QStringList leftOut; // files without an entry, not added
};

// Brings a catalogue manifest up to date with the release folder: every
// file entry of every product (found by its `save`) and every update entry
// (found by the file name of its `url`, at the top of the folder) gets the
// hash text and the sha256 of its file; a `hash` of "0" on a product's file
// stays, as the maker marked that file never to be compared. Files without
// an entry join the named product (made, for language "en", when missing).
// Every other attribute, entry and comment is kept. Raises TError, leaving
// the document as it was, when an entry's path would leave the folder or a
// file cannot be read.
TPublicationReport PublishCatalogue(pugi::xml_document &manifest, const TReleaseFolder &release,
                                    const TPublicationRequest &request);

} // namespace varnix
