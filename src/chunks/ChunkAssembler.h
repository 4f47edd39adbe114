#pragma once
#include "ChunkPlan.h"

namespace varnix {
class TFolderHandle;
}

namespace varnix {

// Writes the new file of an index into its part file from the chunks the
// plan found on this machine and those fetched, each in its place, in any
// order, so that chunks may arrive as their transfers end. Every chunk is
// checked against its hash before it is written; the part never holds a
// byte the index does not name. The caller checks the whole file and moves
// it into place once IsComplete().
class TChunkAssembler {
public:
    // Opens the part file `partName` in `folder`, never through a link: kept
    // as it is when the plan keeps it, otherwise made empty and sized to the
    // new file. Raises TError naming the part. The index and the plan are
    // kept by reference: they outlive it.
    TChunkAssembler(const TFolderHandle &folder, const QString &partName, const TChunkIndex &index,
                    const TChunkPlan &plan);
    ~TChunkAssembler();
    TChunkAssembler(const TChunkAssembler &) = delete;
    TChunkAssembler &operator=(const TChunkAssembler &) = delete;

    // Copies every chunk the plan found in a local file into its places. A
    // chunk whose bytes there no longer have its hash (the file changed
    // since the plan) joins the chunks to fetch. A failed read or write
    // raises TError.
    void CopyReused();

    // The chunks still to fetch, each once.
    QList<TChunkEntry> ChunksToFetch() const;

    // Writes a fetched chunk, as the store holds it, into its places.
    // Raises TError, writing nothing, when it is not a chunk the file still
    // needs or DecompressChunk refuses it.
    void AddFetched(const TChunkHash &hash, QByteArrayView stored);

    // The new file's bytes in place so far, those the part already held
    // included: the progress of the file.
    qint64 AssembledBytes() const { return FAssembled; }
    bool IsComplete() const { return FAssembled == FIndex.size; }

private:
    void Place(const TChunkHash &hash, QByteArrayView plain);
    [[noreturn]] static void RaiseFileError(const QString &path, const QString &reason);

    const TChunkIndex &FIndex;
    const TChunkPlan &FPlan;
    const QString FPartPath; // for messages
    int FPart = -1;          // written in place, unbuffered: the chunks come in any order
    // The chunks not yet in place, with the positions in the index that
    // each still fills.
    QHash<TChunkHash, QList<qsizetype>> FMissing;
    qint64 FAssembled = 0;
};

} // namespace varnix
