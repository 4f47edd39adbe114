#pragma once
#include "manifest/ManifestTrust.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnix {

struct TPublicationRequest {
    // The product that new files join; empty: new files are left out. Only
    // the catalogue has products named by the maker.
    QString product;
    // Whether entries whose files are gone are dropped.
    bool prune = false;
    // What a new file's url starts with, before its path; none: the kind's
    // default ("/" on the hosts' roots, nothing for the bot, whose urls are
    // below the folder of its manifest).
    std::optional<QString> urlPrefix = std::nullopt;
};

// What a publication did, by the names the entries are known by.
struct TPublicationReport {
    QStringList updated;    // entries whose hashes or size changed
    QStringList added;      // new entries
    QStringList pruned;     // entries dropped
    QStringList missing;    // entries whose files are gone, kept
    QStringList leftOut;    // files without an entry, not added
    QStringList incomplete; // kept entries without a sha256 or size
};

} // namespace varnix
