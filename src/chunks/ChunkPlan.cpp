/*
 * Works out where each chunk of a new file can come from. The part file is hashed at the index's
 * own offsets, then the seeds are searched only while some chunk is still wanted. The last pass
 * sorts every chunk into held, reused or fetched, in that order of preference.
 */
#include "ChunkPlan.h"

#include "platform/SharedFileReader.h"

#include <QFileInfo>
#include <QSet>

namespace varnix {

namespace {
// Marks the chunks a part of the new file's size already holds in their
// places, and offers them as a source for the same chunks elsewhere.
void FindHeldChunks(const TChunkIndex &index, const QString &partPath, TChunkPlan &plan)
{
    if (partPath.isEmpty())
        return;
    const QFileInfo part(partPath);
    plan.keepPart = part.isFile() && part.size() == index.size && index.size > 0;
    if (!plan.keepPart)
        return;
    TSharedFileReader file(partPath);
    if (!file.IsOpen()) {
        plan.keepPart = false;
        return;
    }
    plan.sources.append(partPath);
    QByteArray buffer;
    for (qsizetype i = 0; i < index.chunks.size(); ++i) {
        const TChunkEntry &chunk = index.chunks[i];
        buffer.resize(chunk.length);
        qint64 filled = 0;
        while (filled < chunk.length) {
            const qint64 read = file.Read(buffer.data() + filled, chunk.length - filled);
            // The part ended early: chunks already found stay marked, the rest are looked for in
            // the seeds.
            if (read == 0)
                return;
            filled += read;
        }
        if (TChunkHash::Of(buffer) == chunk.hash) {
            plan.held[i] = true;
            // Source 0 is the part, appended above before any seed. A repeated chunk keeps its
            // last held place.
            plan.reused.insert(chunk.hash, {0, chunk.offset});
        }
    }
}
} // namespace

TChunkPlan PlanChunks(const TChunkIndex &index, const QString &partPath, const QStringList &seeds,
                      const QList<TChunkEntry> *firstSeedChunks)
{
    TChunkPlan plan;
    plan.held.fill(false, index.chunks.size());
    FindHeldChunks(index, partPath, plan);

    QSet<TChunkHash> wanted;
    for (const TChunkEntry &chunk : index.chunks)
        if (!plan.reused.contains(chunk.hash))
            wanted.insert(chunk.hash);
    for (const QString &seed : seeds) {
        if (wanted.isEmpty())
            break;
        // The place this seed takes in the sources if it is appended below. A seed that cannot be
        // opened reports no chunk, so nothing refers to this number and the next seed can have it.
        const qsizetype source = plan.sources.size();
        const auto found = [&](qint64 offset, const TChunkHash &hash) {
            // Only the first place found is kept, as the hash leaves `wanted` with it.
            if (wanted.remove(hash))
                plan.reused.insert(hash, {source, offset});
        };
        bool exists = true;
        if (firstSeedChunks && seed == seeds.front()) {
            for (const TChunkEntry &chunk : *firstSeedChunks)
                found(chunk.offset, chunk.hash);
        } else {
            exists = ForEachChunk(seed, index.parameters, [&](qint64 offset, QByteArrayView bytes) {
                found(offset, TChunkHash::Of(bytes));
            });
        }
        if (exists)
            plan.sources.append(seed);
    }

    QSet<TChunkHash> listed;
    for (qsizetype i = 0; i < index.chunks.size(); ++i) {
        const TChunkEntry &chunk = index.chunks[i];
        if (plan.held[i]) {
            plan.heldBytes += chunk.length;
        } else if (plan.reused.contains(chunk.hash)) {
            plan.reusedBytes += chunk.length;
        } else {
            // Counts every occurrence, while `fetch` lists the chunk once: a missing 4096-byte
            // chunk used twice adds 8192 here and one entry there.
            plan.fetchedBytes += chunk.length;
            if (!listed.contains(chunk.hash)) {
                listed.insert(chunk.hash);
                plan.fetch.append(chunk);
            }
        }
    }
    return plan;
}

} // namespace varnix
