#pragma once
#include "Publication.h"

namespace pugi {
class xml_document;
} // namespace pugi

namespace varnix {

class TReleaseFolder;

// The document a new catalogue starts from.
inline constexpr const char *EmptyCatalogue = "<Catalogue><Products/></Catalogue>";

// Brings a catalogue manifest up to date with the release folder: every
// file entry of every product (found by its `save`) and every update entry
// (found by the file name of its `url`, at the top of the folder) gets the
// hash text, size and sha256 of its file; a `hash` of "0" on a product's
// file stays, as the maker marked that file never to be compared. A new
// file at the top named as the updater's build or its helper becomes an
// update entry; other new files join the named product (made, for language
// "en", when missing). Every other attribute, entry and comment is kept.
// Raises TError, leaving the document as it was, when an entry's path would
// leave the folder or a file cannot be read.
TPublicationReport PublishCatalogue(pugi::xml_document &manifest, const TReleaseFolder &release,
                                    const TPublicationRequest &request);

} // namespace varnix
