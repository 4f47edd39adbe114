#pragma once
#include "ChunkHash.h"
#include "ContentChunker.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnix {

// A chunk store is a folder of immutable files that any static web server
// can serve and any cache keep:
//   indexes/<sha256 of the index>.cidx   a file's chunk index (ChunkIndex.h)
//   indexes/<sha256 of the index>.cidg   its entries' groups (ChunkGroups.h)
//   chunks/<first 2 hex digits>/<sha256 of the plain chunk>.zst
//                                        one chunk, zstd-compressed
// and, while a publisher runs, its ".lock" and the files of "incoming/".
// A manifest entry names the index by its url and its sha256; the chunks'
// urls follow from the index's (ChunkUrl).

// "indexes/<hex>.cidx", "indexes/<hex>.cidg" and "chunks/<hh>/<hex>.zst",
// relative to the store.
QString ChunkIndexName(const QString &indexSha256);
QString ChunkGroupsName(const QString &indexSha256);
QString ChunkName(const TChunkHash &hash);

// The url of the groups of the index at `indexUrl` (one that ends in
// ".cidx"); an empty text for any other url.
QString ChunkGroupsUrl(const QString &indexUrl);

// The url of a chunk of the store whose index is at `indexUrl` (one that
// ends in "indexes/<name>"); an empty text for any other url.
QString ChunkUrl(const QString &indexUrl, const TChunkHash &hash);

// zstd's level for new chunks (chosen by bench/chunk_store.sh).
constexpr int DefaultChunkCompression = 3;

struct TPublishedChunks {
    QString indexName; // relative to the store, as ChunkIndexName gives it
    QString indexSha256;
    qint64 size = 0;
    qsizetype chunkCount = 0;
    qsizetype newChunks = 0;  // written by this call
    qint64 newChunkBytes = 0; // their compressed size
    bool newIndex = false;    // whether this call wrote the index
};

// Cuts the file into chunks (with ChunkParametersFor its size unless
// `parameters` are given), writes each chunk the store lacks and then the
// file's index and its groups. A chunk, index or groups file that is there
// is never written again, so publishing an unchanged file writes nothing. A chunk's name appears only
// once its bytes are on the disk, and the index's only once all its chunks'
// names are: a crash leaves only files of "incoming/", never a name with
// the wrong bytes. Raises TError naming the file or the store and the
// reason, and when another publisher holds the store.
TPublishedChunks PublishChunks(const QString &file, const QString &storeFolder,
                               std::optional<TChunkParameters> parameters = std::nullopt,
                               int compressionLevel = DefaultChunkCompression);

struct TPrunedStore {
    qsizetype indexes = 0;
    qsizetype chunks = 0;
};

// Removes every index not in `usedIndexNames` (names as ChunkIndexName
// gives them) with its groups, every chunk no used index lists, and what an interrupted
// publisher left in "incoming/". Files the store does not name are never
// touched. Raises TError, before anything is removed, when a used index is
// missing or damaged.
TPrunedStore PruneStore(const QString &storeFolder, const QStringList &usedIndexNames);

} // namespace varnix
