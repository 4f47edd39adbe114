/*
 * Publishes files into a folder of content-named chunks and indexes, and prunes what no listed
 * index uses. Publishing cuts and hashes the file on the calling thread and hands each chunk the
 * store lacks to two writer threads, which compress it into the incoming folder. Once they have
 * ended, one sync covers those bytes, the chunks are renamed into place, and the groups and then
 * the index follow. Pruning first reads and checks the used indexes, then removes indexes, chunks
 * and incoming leftovers in that order. Both take the store's lock before they touch its files.
 */
#include "ChunkStore.h"

#include "ChunkCompression.h"
#include "ChunkGroups.h"
#include "ChunkIndex.h"
#include "platform/DurableFile.h"
#include "platform/Sha256.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace varnix {

namespace {
// PruneStore's patterns repeat the index folder and the suffixes as literal text, so a change here
// must be made there too.
const QString IndexFolder = QStringLiteral("indexes");
const QString ChunkFolder = QStringLiteral("chunks");
const QString IncomingFolder = QStringLiteral("incoming");
const QString IndexSuffix = QStringLiteral(".cidx");
const QString GroupsSuffix = QStringLiteral(".cidg");

// One publisher or pruner at a time: a pruner must not take the chunks a
// publisher has written and not yet listed in an index.
class TStoreLock {
public:
    explicit TStoreLock(const QString &storeFolder) : FLock(storeFolder + QStringLiteral("/.lock"))
    {
        if (!QDir().mkpath(storeFolder))
            throw TError(QStringLiteral("The chunk store %1 cannot be made.")
                             .arg(QDir::toNativeSeparators(storeFolder)));
        if (!FLock.tryLock(0))
            throw TError(QStringLiteral("The chunk store %1 is in use by another publisher.")
                             .arg(QDir::toNativeSeparators(storeFolder)));
    }

private:
    QLockFile FLock;
};

[[noreturn]] void RaiseFileError(const QString &path, const QFile &file)
{
    throw TError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// Flushing brings a failed write to light here, but does not force the bytes to the disk; that is
// left to a later step. A failure can leave part of the file behind.
void WriteFile(const QString &path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        RaiseFileError(path, file);
}

void CheckSystemResult(int error, const QString &path)
{
    if (error)
        throw TError(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), SystemErrorDescription(error)));
}

QString Sha256Hex(QByteArrayView bytes)
{
    TSha256 sha256;
    sha256.Add(bytes);
    return sha256.HexDigest();
}

// Compresses the new chunks and writes each into the incoming folder on
// threads of their own, while the publisher chunks and hashes the file.
// Compressing and writing take about twice as long as chunking and hashing,
// so two writers keep two cores busy. A few chunks wait at most, so memory
// stays small whatever the file.
class TIncomingChunks {
public:
    TIncomingChunks(const QDir &store, int compressionLevel) : FStore(store), FLevel(compressionLevel)
    {
        for (int writer = 0; writer < WriterCount; ++writer)
            FWriters.emplace_back([this] { Serve(); });
    }
    ~TIncomingChunks() { Close(); }
    TIncomingChunks(const TIncomingChunks &) = delete;
    TIncomingChunks &operator=(const TIncomingChunks &) = delete;

    void Add(const TChunkHash &hash, QByteArrayView chunk)
    {
        std::unique_lock lock(FLock);
        // Holds the publisher back while 64 chunks wait. A failure ends the wait as well, since
        // nothing more needs to be stored then.
        FChanged.wait(lock, [this] { return FWaiting.size() < MaxWaiting || FFailure; });
        if (FFailure)
            return; // Finish raises it
        // The view points into ForEachChunk's buffer, which is overwritten as the file is read on,
        // so the writers need a copy of their own.
        FWaiting.emplace_back(hash, QByteArray(chunk.data(), chunk.size()));
        FChanged.notify_all();
    }

    // Waits until every chunk is written; raises the first failure. The
    // bytes the chunks take in the store.
    qint64 Finish()
    {
        // Once the writers are joined, the failure and the byte count can be read without the
        // lock. No chunk may be added after this: there is no writer left to take it.
        Close();
        if (FFailure)
            std::rethrow_exception(FFailure);
        return FStoredBytes;
    }

private:
    static constexpr int WriterCount = 2;
    static constexpr std::size_t MaxWaiting = 64;

    void Serve()
    {
        for (;;) {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return !FWaiting.empty() || FClosed; });
            // Being closed does not end the loop by itself: what still waits is taken first, so
            // Finish returns with the queue empty.
            if (FWaiting.empty())
                return;
            const auto [hash, chunk] = std::move(FWaiting.front());
            FWaiting.pop_front();
            const bool failed = bool(FFailure);
            lock.unlock();
            // Tells a publisher waiting in Add that a place is free. Writers and publisher share
            // one condition variable, so all are woken: waking one might pick a writer with
            // nothing to do.
            FChanged.notify_all();
            // After a failure the remaining chunks are taken off and dropped, which lets the queue
            // run empty and the writers end.
            if (failed)
                continue;
            try {
                const QByteArray stored = CompressChunk(chunk, FLevel);
                WriteFile(FStore.filePath(IncomingFolder + u'/' + hash.Hex()), stored);
                FStoredBytes += stored.size();
            } catch (...) {
                // An exception that left the thread would end the program, so it is kept for
                // Finish to raise on the publisher's thread.
                const std::lock_guard failure(FLock);
                FFailure = std::current_exception();
                FChanged.notify_all();
            }
        }
    }

    // Runs a second time from the destructor after Finish; the joinable test lets it pass over
    // writers already joined. When cutting the file throws, the destructor alone ends the writers.
    void Close()
    {
        {
            const std::lock_guard lock(FLock);
            FClosed = true;
        }
        FChanged.notify_all();
        for (std::thread &writer : FWriters)
            if (writer.joinable())
                writer.join();
    }

    const QDir FStore;
    const int FLevel;
    // Guards the queue, the closed flag and the failure while the writers run. The byte count is
    // atomic because it is added to outside the lock.
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::pair<TChunkHash, QByteArray>> FWaiting;
    bool FClosed = false;
    std::exception_ptr FFailure;
    std::atomic<qint64> FStoredBytes = 0;
    std::vector<std::thread> FWriters; // last: they start once the rest is made
};
} // namespace

QString ChunkIndexName(const QString &indexSha256) { return IndexFolder + u'/' + indexSha256 + IndexSuffix; }

QString ChunkGroupsName(const QString &indexSha256)
{
    return IndexFolder + u'/' + indexSha256 + GroupsSuffix;
}

QString ChunkGroupsUrl(const QString &indexUrl)
{
    return indexUrl.endsWith(IndexSuffix) ? indexUrl.chopped(IndexSuffix.size()) + GroupsSuffix : QString();
}

QString ChunkName(const TChunkHash &hash)
{
    const QString hex = hash.Hex();
    return ChunkFolder + u'/' + hex.left(2) + u'/' + hex + QStringLiteral(".zst");
}

QString ChunkUrl(const QString &indexUrl, const TChunkHash &hash)
{
    const qsizetype slash = indexUrl.lastIndexOf(u'/');
    const QString folder = indexUrl.left(slash + 1);
    // The folder must be "indexes/" itself, alone or after a slash: "a/indexes/x.cidx" gives "a/"
    // and the chunk's name, "indexes/x.cidx" the bare name, and "myindexes/x.cidx" nothing.
    if (slash < 0 || !folder.endsWith(IndexFolder + u'/') ||
        (folder.size() > IndexFolder.size() + 1 && !folder.chopped(IndexFolder.size() + 1).endsWith(u'/')))
        return {};
    return folder.chopped(IndexFolder.size() + 1) + ChunkName(hash);
}

TPublishedChunks PublishChunks(const QString &file, const QString &storeFolder,
                               std::optional<TChunkParameters> chosenParameters, int compressionLevel)
{
    const TChunkParameters parameters = chosenParameters.value_or(ChunkParametersFor(QFileInfo(file).size()));
    const TStoreLock lock(storeFolder);
    const QDir store(storeFolder);
    if (!store.mkpath(IncomingFolder))
        throw TError(QStringLiteral("%1 cannot be made.")
                         .arg(QDir::toNativeSeparators(store.filePath(IncomingFolder))));

    TPublishedChunks published;
    TChunkIndex index{parameters, 0, {}};
    QList<TChunkHash> written;
    QSet<TChunkHash> seen;
    // Declared after the lock, so that on an exception the writers are joined before the lock is
    // released.
    TIncomingChunks newChunks(store, compressionLevel);
    const bool found = ForEachChunk(file, parameters, [&](qint64 offset, QByteArrayView chunk) {
        const TChunkEntry entry{TChunkHash::Of(chunk), offset, quint32(chunk.size())};
        index.chunks.append(entry);
        // A repeated chunk is listed again but stored once: contents A, B, A give three entries
        // and at most two new files.
        if (seen.contains(entry.hash))
            return;
        seen.insert(entry.hash);
        // Existence alone decides, without reading the file back. That rests on a chunk getting
        // this name only after its bytes are synced.
        if (QFile::exists(store.filePath(ChunkName(entry.hash))))
            return;
        newChunks.Add(entry.hash, chunk);
        written.append(entry.hash);
    });
    // The incoming files must be complete before the sync and the renames below, and a failed
    // writer must stop the call here, before any chunk is named.
    published.newChunkBytes = newChunks.Finish();
    if (!found)
        throw TError(QStringLiteral("%1 is not a file.").arg(QDir::toNativeSeparators(file)));
    index.size = index.chunks.isEmpty() ? 0 : index.chunks.last().offset + index.chunks.last().length;

    // One sync for all the new chunks' bytes before any of them is named,
    // and the index's own sync then carries their names.
    if (!written.isEmpty())
        CheckSystemResult(SyncFileSystemOf(storeFolder), storeFolder);
    // Each of the 256 prefix folders is made once, not once per chunk.
    QSet<QString> madeFolders;
    for (const TChunkHash &hash : written) {
        const QString target = store.filePath(ChunkName(hash));
        const QString folder = ChunkName(hash).section(u'/', 0, 1);
        if (!madeFolders.contains(folder) && !store.mkpath(folder))
            throw TError(QStringLiteral("%1 cannot be made.").arg(QDir::toNativeSeparators(target)));
        madeFolders.insert(folder);
        CheckSystemResult(RenameFile(store.filePath(IncomingFolder + u'/' + hash.Hex()), target), target);
    }

    const QByteArray stored = WriteChunkIndex(index);
    // The name comes from the stored bytes, so the same contents cut with the same parameters lead
    // to the same index, and the existence tests below find it.
    published.indexSha256 = Sha256Hex(stored);
    published.indexName = ChunkIndexName(published.indexSha256);
    const QString indexPath = store.filePath(published.indexName);
    const QString groupsName = ChunkGroupsName(published.indexSha256);
    // The groups first: an index is never named without them, but a store
    // published before they existed gets them too.
    const bool newGroups = !QFile::exists(store.filePath(groupsName));
    published.newIndex = !QFile::exists(indexPath);
    if ((newGroups || published.newIndex) && !store.mkpath(IndexFolder))
        throw TError(QStringLiteral("%1 cannot be made.").arg(QDir::toNativeSeparators(indexPath)));
    const auto writeOnce = [&](const QString &name, QByteArrayView bytes) {
        const QString incoming = store.filePath(IncomingFolder + u'/' + QFileInfo(name).fileName());
        WriteFile(incoming, bytes);
        CheckSystemResult(ReplaceFileDurably(incoming, store.filePath(name)), store.filePath(name));
    };
    if (newGroups)
        writeOnce(groupsName, WriteChunkGroups(stored));
    // When chunks were renamed under an index and groups that were already there, no later write
    // carries their names to the disk, so they get a sync of their own.
    if (published.newIndex)
        writeOnce(published.indexName, stored);
    else if (!written.isEmpty() && !newGroups)
        CheckSystemResult(SyncFileSystemOf(storeFolder), storeFolder);
    published.size = index.size;
    published.chunkCount = index.chunks.size();
    published.newChunks = written.size();
    return published;
}

TPrunedStore PruneStore(const QString &storeFolder, const QStringList &usedIndexNames)
{
    const TStoreLock lock(storeFolder);
    QDir store(storeFolder);
    static const QRegularExpression indexName(QStringLiteral("^indexes/([0-9a-f]{64})\\.cidx$"));
    QSet<QString> usedIndexes;
    QSet<TChunkHash> usedChunks;
    for (const QString &name : usedIndexNames) {
        const QRegularExpressionMatch match = indexName.match(name);
        if (!match.hasMatch())
            throw TError(QStringLiteral("%1 is not the name of a chunk index.").arg(name));
        QFile file(store.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            RaiseFileError(file.fileName(), file);
        const QByteArray stored = file.readAll();
        if (file.error() != QFileDevice::NoError)
            RaiseFileError(file.fileName(), file);
        if (Sha256Hex(stored) != match.captured(1))
            throw TError(QStringLiteral("The chunk index %1 is damaged: its hash is not its name.")
                             .arg(QDir::toNativeSeparators(file.fileName())));
        for (const TChunkEntry &chunk : ReadChunkIndex(stored, std::numeric_limits<qint64>::max()).chunks)
            usedChunks.insert(chunk.hash);
        usedIndexes.insert(name);
    }

    TPrunedStore pruned;
    const auto remove = [&](const QString &name) {
        if (!store.remove(name))
            throw TError(
                QStringLiteral("%1 cannot be removed.").arg(QDir::toNativeSeparators(store.filePath(name))));
    };
    static const QRegularExpression groupsName(QStringLiteral("^indexes/([0-9a-f]{64})\\.cidg$"));
    // Indexes go before chunks: a run that stops among the chunks leaves no unused index that
    // lists a chunk already gone.
    for (const QString &entry : QDir(store.filePath(IndexFolder)).entryList(QDir::Files)) {
        const QString name = IndexFolder + u'/' + entry;
        if (indexName.match(name).hasMatch() && !usedIndexes.contains(name)) {
            remove(name);
            ++pruned.indexes;
        } else if (const QRegularExpressionMatch groups = groupsName.match(name);
                   groups.hasMatch() && !usedIndexes.contains(ChunkIndexName(groups.captured(1)))) {
            // Groups go by the name of their index, so those left without one are removed too.
            // They are not counted.
            remove(name);
        }
    }
    static const QRegularExpression chunkName(QStringLiteral("^([0-9a-f]{2})([0-9a-f]{62})\\.zst$"));
    for (const QString &prefix :
         QDir(store.filePath(ChunkFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &entry :
             QDir(store.filePath(ChunkFolder + u'/' + prefix)).entryList(QDir::Files)) {
            const QRegularExpressionMatch match = chunkName.match(entry);
            // A file whose name does not fit its prefix folder is not one ChunkName gives, so it
            // stays.
            if (!match.hasMatch() || match.captured(1) != prefix)
                continue;
            // The pattern has already ensured 64 lower-case hex digits, so FromHex returns a hash
            // and can be dereferenced.
            if (!usedChunks.contains(*TChunkHash::FromHex(entry.left(64)))) {
                remove(ChunkFolder + u'/' + prefix + u'/' + entry);
                ++pruned.chunks;
            }
        }
    }
    for (const QString &entry : QDir(store.filePath(IncomingFolder)).entryList(QDir::Files))
        remove(IncomingFolder + u'/' + entry);
    return pruned;
}

} // namespace varnix
