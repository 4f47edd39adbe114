#pragma once
#include "ChunkIndex.h"

#include <QHash>
#include <QStringList>

namespace varnix {

// Where a chunk of the new file already is on this machine.
struct TChunkLocation {
    qsizetype source = 0; // in TChunkPlan::sources
    qint64 offset = 0;
};

// How the new file of an index is put together: which chunks a resumed
// part file already holds in place, which are copied from local files and
// which must be fetched.
struct TChunkPlan {
    // The files chunks are copied from: the part file first when it is
    // kept, then the seeds that exist.
    QStringList sources;
    // Whether the part file is kept: it has the new file's size, so the
    // chunks it holds in their places stay; otherwise it is started anew.
    bool keepPart = false;
    QList<bool> held; // per chunk of the index: its bytes are in place in the part
    QHash<TChunkHash, TChunkLocation> reused;
    QList<TChunkEntry> fetch; // each chunk found nowhere, once, in the index's order
    // The new file's bytes by where they come from.
    qint64 heldBytes = 0;
    qint64 reusedBytes = 0;
    qint64 fetchedBytes = 0;
};

// Cuts each seed (the old copy of the file first, then any other local
// files that may share its chunks) as the index was cut, and finds the
// index's chunks in the part file at `partPath` (empty: there is none) and
// in the seeds. Seeds that do not exist are passed over; a read that fails
// raises TError. `firstSeedChunks`, when given, are the first seed's chunks
// as its caller already cut it with the index's parameters: it is not read
// again (the assembly checks every chunk it copies all the same).
TChunkPlan PlanChunks(const TChunkIndex &index, const QString &partPath, const QStringList &seeds,
                      const QList<TChunkEntry> *firstSeedChunks = nullptr);

} // namespace varnix
