/*
 * Runs whole downloads against a loopback server and checks both the resulting file and which
 * requests were made for it. A test writes the old copy, publishes the new version, may then
 * replace single routes with faulty ones, and runs a batch of one job. The faults show two levels
 * of retreat: trouble with the index's groups costs only a fetch of the whole index, while trouble
 * with the index or a chunk leads to the whole file. Publishing must come before building a job or
 * changing a route, since both use the names and hashes it records.
 */
#include "TestBytes.h"
#include "chunks/ChunkCompression.h"
#include "chunks/ChunkGroups.h"
#include "chunks/ChunkStore.h"
#include "platform/Sha256.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingView.h"
#include "support/TestFolder.h"
#include "transfer/DownloadBatch.h"
#include "transfer/DownloadJobs.h"
#include "transfer/TransferSettings.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace varnix;

namespace {
QString Sha256Of(const QByteArray &bytes)
{
    TSha256 hash;
    hash.Add(bytes);
    return hash.HexDigest();
}

// A server with a chunk store of the new version of "file.bin" and the whole
// file beside it, and a program folder with the old copy.
class ChunkedDownloadTest : public ::testing::Test {
public:
    // Publishes `newBytes` into the store and serves the store and the file.
    void Publish(const QByteArray &newBytes)
    {
        // Kept because the job's hash and size, the search for a changed chunk and the final
        // comparisons all refer to it.
        FNew = newBytes;
        FMaker.WriteFile(QStringLiteral("release/file.bin"), newBytes);
        const TPublishedChunks published = PublishChunks(FMaker.PathOf(QStringLiteral("release/file.bin")),
                                                         FMaker.PathOf(QStringLiteral("store")));
        FIndexName = published.indexName;
        FIndexSha256 = published.indexSha256;
        // Every chunk, index and groups file becomes a route of its own. Hidden files are not
        // listed, so the store's lock file is not served.
        QDirIterator files(FMaker.PathOf(QStringLiteral("store")), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString name = QDir(FMaker.PathOf(QStringLiteral("store"))).relativeFilePath(path);
            test::Route route = test::Route::Ok(FMaker.ReadFile(QStringLiteral("store/") + name));
            route.ranges = true; // as any static server gives them
            server.Serve((QStringLiteral("/store/") + name).toUtf8(), route);
        }
        server.Serve("/file.bin", test::Route::Ok(newBytes));
    }
    // Takes the place of the route Publish set for the same name, so it has to be called after
    // Publish.
    void Serve(const QString &storeName, test::Route route)
    {
        server.Serve((QStringLiteral("/store/") + storeName).toUtf8(), std::move(route));
    }
    QByteArray Stored(const QString &storeName) const
    {
        return FMaker.ReadFile(QStringLiteral("store/") + storeName);
    }
    QByteArray StoredIndex() const { return Stored(FIndexName); }
    void ServeIndex(test::Route route) { Serve(FIndexName, std::move(route)); }
    // A chunk of the new version that the old copy lacks.
    TChunkEntry ChangedChunk() const
    {
        // The chunk's bytes are searched for anywhere in the old copy, so a chunk that only moved
        // does not count as changed.
        for (const TChunkEntry &chunk : ReadChunkIndex(StoredIndex(), FNew.size()).chunks)
            if (!FOld.contains(FNew.mid(chunk.offset, chunk.length)))
                return chunk;
        // Reached when the old copy holds every chunk. The fault tests avoid this by publishing
        // 40000 new random bytes.
        return {};
    }
    void ServeChangedChunk(test::Route route) { Serve(ChunkName(ChangedChunk().hash), std::move(route)); }

    void WriteOld(const QByteArray &old) const { FLocal.WriteFile(QStringLiteral("file.bin"), old); }
    QString Destination() const { return FLocal.PathOf(QStringLiteral("file.bin")); }
    QByteArray Local() const { return FLocal.ReadFile(QStringLiteral("file.bin")); }

    TDownloadJob Job() const
    {
        // The hashes come from what was published, not from what the server gives later, so a
        // route changed afterwards disagrees with the job unless the test changes the job too.
        return {server.Host(),
                QStringLiteral("/file.bin"),
                Destination(),
                {std::nullopt, Sha256Of(FNew), FNew.size()},
                (QStringLiteral("/store/") + FIndexName).toStdString(),
                FIndexSha256.toStdString()};
    }
    bool Run(const TDownloadJob &job)
    {
        TDownloadJobList jobs;
        jobs.Add(job);
        return RunDownloadBatch(jobs, view, {});
    }
    bool Run() { return Run(Job()); }
    // The subscript creates a default entry when the view recorded nothing for the file, which is
    // why this method is not const.
    TByteSources Sources() { return view.fileSources[QStringLiteral("file.bin")]; }

    // The requests of each kind: the whole file, chunks.
    int Requests(const char *prefix) const
    {
        // Counts by prefix over the requests the server has recorded, so "/store/chunks/" covers
        // all chunks, while "/file.bin" does not match anything below "/store/".
        int count = 0;
        for (const test::RecordedRequest &request : server.Requests())
            count += request.path.startsWith(prefix);
        return count;
    }
    // The requests of the index: whole, and for a range of it.
    int IndexRequests(bool ranged) const
    {
        // The path must match exactly, which leaves out the groups file in the same folder. With
        // ranged false a request counts when its Range header is empty, with ranged true when it
        // is not.
        int count = 0;
        for (const test::RecordedRequest &request : server.Requests())
            count += request.path == (QStringLiteral("/store/") + FIndexName).toUtf8() &&
                     request.Header("Range").isEmpty() != ranged;
        return count;
    }
    QString GroupsName() const { return ChunkGroupsName(FIndexSha256); }

    test::LoopbackHttpServer server;
    test::TRecordingView view;
    test::TestFolder FMaker;
    test::TestFolder FLocal;
    QByteArray FNew;
    QString FIndexName;
    QString FIndexSha256;
    const QByteArray FOld = test::RandomBytes(1, 1 << 20) + test::TextBytes(2, 1 << 20);
};

// Overwrites in place without changing the length as long as the new bytes fit, so data behind
// them keeps its offset. The array is taken by value, and the caller's copy stays as it was.
QByteArray Replaced(QByteArray bytes, qsizetype at, const QByteArray &with)
{
    return bytes.replace(at, with.size(), with);
}

struct TUpdateCase {
    const char *name;
    std::function<QByteArray(const QByteArray &old)> change;
    double mostFetched; // of the new file's size
};

class ChunkedUpdateTest : public ChunkedDownloadTest, public ::testing::WithParamInterface<TUpdateCase> {};
} // namespace

// The file comes from the chunks the old copy lacks, the rest is reused,
// and the whole file is never asked for.
TEST_P(ChunkedUpdateTest, FetchesOnlyWhatChanged)
{
    WriteOld(FOld);
    Publish(GetParam().change(FOld));
    ASSERT_TRUE(Run()) << view.messages.join(u'\n').toStdString();
    EXPECT_EQ(Local(), FNew);
    EXPECT_EQ(Requests("/file.bin"), 0);
    const TByteSources sources = Sources();
    // For the changed middle, 0.03 of 2097152 bytes allows 62914 to be fetched. That leaves room
    // for the whole chunks around the 4000 new bytes and for the parts of the index.
    EXPECT_LE(sources.fetched, qint64(GetParam().mostFetched * FNew.size())) << sources.fetched;
    // Fetched bytes are counted as they travel, compressed, but reused bytes are plain. The factor
    // of ten allows for chunks that unpack to much more than was fetched.
    EXPECT_GE(sources.reused, FNew.size() - sources.fetched * 10);
    EXPECT_FALSE(QFileInfo::exists(Destination() + QStringLiteral(".download-part")));
    // The old copy gives most of the index too: only ranges of it travel.
    EXPECT_EQ(IndexRequests(false), 0);
}

// Each row moves or changes different chunks. The insertion shifts everything behind byte 100 by
// 1000 bytes, so reuse there cannot depend on equal offsets. The extension adds 50000 random
// bytes, which hardly compress and alone make up about 2.3 percent of the new file, hence its
// higher limit. The names become part of the test names and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChunkedUpdateTest,
    ::testing::Values(
        TUpdateCase{
            "ChangedMiddle",
            [](const QByteArray &old) { return Replaced(old, old.size() / 2, test::RandomBytes(3, 4000)); },
            0.03},
        TUpdateCase{
            "InsertionNearStart",
            [](const QByteArray &old) { return QByteArray(old).insert(100, test::RandomBytes(4, 1000)); },
            0.03},
        TUpdateCase{"Truncated", [](const QByteArray &old) { return old.left(old.size() - 300000); }, 0.03},
        TUpdateCase{"Extended", [](const QByteArray &old) { return old + test::RandomBytes(5, 50000); },
                    0.06}),
    [](const auto &row) { return std::string(row.param.name); });

// Unchanged: only the index's groups travel.
TEST_F(ChunkedDownloadTest, UnchangedFileFetchesNoChunk)
{
    WriteOld(FOld);
    Publish(FOld);
    ASSERT_TRUE(Run());
    EXPECT_EQ(Requests("/store/chunks/"), 0);
    // This one request is for the groups file. No range of the index is asked for, as the old copy
    // yields all of it.
    EXPECT_EQ(Requests("/store/indexes/"), 1);
    EXPECT_EQ(Sources().reused, FOld.size());
}

namespace {
struct TGroupFaultCase {
    const char *name;
    // Called after Publish with the running fixture, whose members are public so that these
    // functions can replace its routes.
    std::function<void(ChunkedDownloadTest &test)> fault;
};

class IndexGroupFaultTest : public ChunkedDownloadTest,
                            public ::testing::WithParamInterface<TGroupFaultCase> {};
} // namespace

// Whatever goes wrong with the index's groups, the whole index comes
// instead, and the file still by its chunks.
TEST_P(IndexGroupFaultTest, FallsBackToTheWholeIndex)
{
    WriteOld(FOld);
    Publish(Replaced(FOld, FOld.size() / 2, test::RandomBytes(3, 40000)));
    GetParam().fault(*this);
    ASSERT_TRUE(Run()) << view.messages.join(u'\n').toStdString();
    EXPECT_EQ(Local(), FNew);
    // Exactly one request without a range: the index is fetched whole once, and any ranged
    // attempts before it are counted apart.
    EXPECT_EQ(IndexRequests(false), 1);
    EXPECT_EQ(Requests("/file.bin"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IndexGroupFaultTest,
    ::testing::Values(TGroupFaultCase{"GroupsMissing",
                                      [](ChunkedDownloadTest &test) {
                                          test.Serve(test.GroupsName(), test::Route::Status(404));
                                      }},
                      TGroupFaultCase{"GroupsDamaged",
                                      [](ChunkedDownloadTest &test) {
                                          QByteArray groups = test.Stored(test.GroupsName());
                                          // Flipping one bit keeps the length, so the damage shows
                                          // only in the content.
                                          groups[groups.size() - 1] = char(groups[groups.size() - 1] ^ 1);
                                          test.Serve(test.GroupsName(), test::Route::Ok(groups));
                                      }},
                      TGroupFaultCase{"GroupsOfAnotherIndex",
                                      [](ChunkedDownloadTest &test) {
                                          // The limit of 2 to the power of 40 is far above the
                                          // file's size, so it plays no part in reading the index
                                          // here.
                                          TChunkIndex other =
                                              ReadChunkIndex(test.StoredIndex(), qint64(1) << 40);
                                          // One hash differs while the lengths and the count stay.
                                          // The groups file made from this index is well formed,
                                          // but describes other index bytes than those the job
                                          // names.
                                          other.chunks.front().hash = TChunkHash::Of("another");
                                          test.Serve(test.GroupsName(), test::Route::Ok(WriteChunkGroups(
                                                                            WriteChunkIndex(other))));
                                      }},
                      TGroupFaultCase{"RangesNotGiven",
                                      [](ChunkedDownloadTest &test) {
                                          // The same bytes as before, but the route does not set
                                          // ranges as Publish did, so a request for a part of the
                                          // index is not answered with that part.
                                          test.ServeIndex(test::Route::Ok(test.StoredIndex()));
                                      }}),
    [](const auto &row) { return std::string(row.param.name); });

// A script kept whole in one chunk comes compressed, named by its SHA-256,
// without its index.
TEST_F(ChunkedDownloadTest, ASmallFileComesAsOneCompressedChunkWithoutItsIndex)
{
    WriteOld("-- old script\n");
    Publish(test::TextBytes(6, 40000));
    ASSERT_TRUE(Run());
    EXPECT_EQ(Local(), FNew);
    EXPECT_EQ(Requests("/store/indexes/"), 0);
    EXPECT_EQ(Requests("/store/chunks/"), 1);
    // Text compresses well, so fetching less than half its size shows that the compressed chunk
    // travelled and not the plain file.
    EXPECT_LT(Sources().fetched, FNew.size() / 2);
}

// A part left by a stopped run keeps the chunks it holds in their places.
TEST_F(ChunkedDownloadTest, ResumedPartKeepsItsChunks)
{
    // No old copy is written, so whatever is reused can only come from the part.
    Publish(FOld);
    // The part has the full size of the new file, since one of another size is not resumed. Zeros
    // stand for the half that never arrived.
    FLocal.WriteFile(QStringLiteral("file.bin.download-part"),
                     FOld.left(FOld.size() / 2) + QByteArray(FOld.size() - FOld.size() / 2, '\0'));
    ASSERT_TRUE(Run());
    EXPECT_EQ(Local(), FOld);
    // Half the file is 1048576 bytes, and the chunk across the cut is lost, so up to 65536 fewer
    // may be reused. The upper bound shows that the zero half was not taken for finished data.
    EXPECT_GE(Sources().reused, FOld.size() / 2 - 64 * 1024);
    EXPECT_LE(Sources().reused, FOld.size() / 2 + 64 * 1024);
}

namespace {
// The job is passed along with the fixture because one case has to change the index hash the job
// expects, not only what the server gives.
struct TFaultCase {
    const char *name;
    // Changes what the server gives, or the job.
    std::function<void(ChunkedDownloadTest &test, TDownloadJob &job)> fault;
};

class ChunkFaultTest : public ChunkedDownloadTest, public ::testing::WithParamInterface<TFaultCase> {};
} // namespace

// Whatever goes wrong on the chunk path, the whole file comes instead; the
// old copy stays whole until the new one is.
TEST_P(ChunkFaultTest, FallsBackToTheWholeFile)
{
    WriteOld(FOld);
    Publish(Replaced(FOld, FOld.size() / 2, test::RandomBytes(3, 40000)));
    TDownloadJob job = Job();
    GetParam().fault(*this, job);
    // With the whole file missing too, the fallback becomes visible: the run fails, yet it must
    // have asked for the file once and left the old copy alone.
    server.Serve("/file.bin", test::Route::Status(404));
    EXPECT_FALSE(Run(job));
    EXPECT_EQ(Local(), FOld) << "the old copy is kept while nothing whole replaces it";
    EXPECT_FALSE(QFileInfo::exists(Destination() + QStringLiteral(".download-part")));
    EXPECT_EQ(Requests("/file.bin"), 1);

    // The fault on the chunk path stays in place and only the whole file returns, so this success
    // comes from the fallback.
    server.Serve("/file.bin", test::Route::Ok(FNew));
    ASSERT_TRUE(Run(job));
    EXPECT_EQ(Local(), FNew);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChunkFaultTest,
    ::testing::Values(
        TFaultCase{"MissingIndex", [](ChunkedDownloadTest &test,
                                      TDownloadJob &) { test.ServeIndex(test::Route::Status(404)); }},
        TFaultCase{"IndexChangedOnServer",
                   [](ChunkedDownloadTest &test, TDownloadJob &) {
                       QByteArray index = test.StoredIndex();
                       // The last byte belongs to the last entry's length, but any changed byte
                       // would do: the index no longer has the hash named in the job.
                       index[index.size() - 1] = char(index[index.size() - 1] ^ 1);
                       test.ServeIndex(test::Route::Ok(index));
                   }},
        // A signed index that names one byte more than the entry's size.
        TFaultCase{"IndexLargerThanTheEntry",
                   [](ChunkedDownloadTest &test, TDownloadJob &job) {
                       TChunkIndex index = ReadChunkIndex(test.StoredIndex(), qint64(1) << 40);
                       // The size and the last length grow together, so the lengths still add up
                       // to the size. With the job's hash renewed below, the index is consistent
                       // in itself and disagrees only with the file size in the job.
                       index.size += 1;
                       index.chunks.back().length += 1;
                       const QByteArray stored = WriteChunkIndex(index);
                       job.chunkIndexSha256 = Sha256Of(stored).toStdString();
                       test.ServeIndex(test::Route::Ok(stored));
                   }},
        TFaultCase{"ChunkChangedOnServer",
                   [](ChunkedDownloadTest &test, TDownloadJob &) {
                       // The replacement unpacks to exactly the expected length, so neither the
                       // frame nor the size gives it away, only the hash of its content.
                       const quint32 length = test.ChangedChunk().length;
                       test.ServeChangedChunk(
                           test::Route::Ok(CompressChunk(test::RandomBytes(9, length), 3)));
                   }},
        TFaultCase{"ChunkMissing", [](ChunkedDownloadTest &test,
                                      TDownloadJob &) { test.ServeChangedChunk(test::Route::Status(404)); }},
        TFaultCase{"DecompressionBomb",
                   [](ChunkedDownloadTest &test, TDownloadJob &) {
                       // 64 MiB of one repeated letter compress to very little, but unpack to far
                       // more than the length the index gives for this chunk.
                       test.ServeChangedChunk(test::Route::Ok(CompressChunk(QByteArray(64 << 20, 'x'), 3)));
                   }}),
    [](const auto &row) { return std::string(row.param.name); });
