#pragma once
#include "Publication.h"
#include "ReleaseFolder.h"

#include <map>

namespace pugi {
class xml_document;
} // namespace pugi

namespace varnix {

// A release laid out as one folder per language edition ("en", "ru", …),
// each laid out as the program folder.
struct TEditionRelease {
    QString root;
    std::map<QString, TReleaseFolder> editions;
    QStringList loose; // files directly in the root, which no edition holds

    // The edition's folder; an absent one when the release has none.
    TReleaseFolder Edition(const QString &language) const;
};

// The documents a new bot manifest and a new supplement start from.
inline constexpr const char *EmptyBotManifest = "<QuorvatinUpdate/>";
inline constexpr const char *EmptySupplement = "<QuorvatinUpdater><Quorvatin/></QuorvatinUpdater>";

// Brings the bot manifest up to date: the product entry "Quorvatin(<id>)"
// of each edition folder <id> (made when missing, with an empty news text)
// lists the folder's files, each with its hash text, size and sha256; its
// `UrlName` is the prefix (default none: the release is the folder of the
// manifest on the bot host), the edition's id and the file's path. A
// `Hash` of "0" stays. Raises TError, leaving the document as it was, when
// a path would leave its folder or a file cannot be read.
TPublicationReport PublishBotManifest(pugi::xml_document &manifest, const TEditionRelease &release,
                                      const TPublicationRequest &request);

// Brings the supplement up to date in the same way: the editions of the
// `Quorvatin` list whose `language` is a folder's id get the hashes of the
// file their `save` names in that folder; a new file of a folder becomes
// an edition with that `language`, its path as `save`, and a `url` of the
// prefix (default "/"), the id and the path.
TPublicationReport PublishSupplement(pugi::xml_document &manifest, const TEditionRelease &release,
                                     const TPublicationRequest &request);

} // namespace varnix
