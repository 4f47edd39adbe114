#pragma once
#include "manifest/ManifestTrust.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnix {

// Where the files' chunks are published: the store's folder, and the url
// the store has on the manifest's host, ending in "/".
struct TChunkPublishing {
    QString store;
    QString urlPrefix;
};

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
    // Whether every file is also published into a chunk store, its entry
    // naming its chunk index.
    std::optional<TChunkPublishing> chunks = std::nullopt;
};

// What a publication did, by the names the entries are known by.
struct TPublicationReport {
    QStringList updated;    // entries whose hashes or size changed
    QStringList added;      // new entries
    QStringList pruned;     // entries dropped
    QStringList missing;    // entries whose files are gone, kept
    QStringList leftOut;    // files without an entry, not added
    QStringList incomplete; // kept entries without a sha256 or size
    // With a chunk store: the indexes the manifest's entries name, and what
    // went into the store or out of it.
    QStringList chunkIndexes;
    qsizetype newChunks = 0;
    qint64 newChunkBytes = 0;
    qsizetype newIndexes = 0;
    qsizetype prunedChunks = 0;
    qsizetype prunedIndexes = 0;
};

} // namespace varnix
