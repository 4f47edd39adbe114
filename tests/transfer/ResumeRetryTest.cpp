#include "WorkerFixture.h"
#include "manifest/Utils.h"
#include "platform/ConnectionLimit.h"
#include "support/FileHashes.h"
#include "transfer/PartFiles.h"
#include "transfer/RetryPolicy.h"

#include <QScopeGuard>
#include <QTimeZone>

#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace varnix;
using namespace varnix::test;
using namespace std::chrono_literals;

namespace {
constexpr qsizetype MiB = 1024 * 1024;
const QByteArray ETag = "\"v1\"";
const QByteArray Date = "Fri, 01 Mar 2024 12:00:00 GMT";

// As the batch runs its files, with short pauses.
TTransferOptions Retried()
{
    return {.timeouts = {std::chrono::milliseconds(2000), std::chrono::milliseconds(300)},
            .retries = BatchRetries,
            .firstRetryPause = 1ms,
            .resume = true};
}

Route CutAt(Route route, qsizetype at)
{
    route.cutAfter = at;
    return route;
}

Route WithHeaders(Route route, std::vector<std::pair<QByteArray, QByteArray>> headers)
{
    route.headers.insert(route.headers.end(), headers.begin(), headers.end());
    return route;
}

class ResumeAndRetry : public WorkerTest {
protected:
    // The requests since the `first` one.
    std::vector<RecordedRequest> RequestsFrom(std::size_t first) const
    {
        const auto all = server.Requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(qMin(first, all.size())), all.end()};
    }
};

TEST_F(ResumeAndRetry, ACutConnectionIsResumedByARequestForTheRest)
{
    const QByteArray body = Pattern(4 * MiB);
    server.Serve("/file", CutAt(Route::Ranges(body, ETag), body.size() / 2));
    // A try that brings the file on needs no retry.
    EXPECT_EQ(Download("/file", Destination(), {.resume = true}), QString());
    EXPECT_EQ(ReadAll(Destination()), body);
    EXPECT_EQ(received, body.size());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Range"), QByteArray());
    EXPECT_EQ(requests[1].Header("Range"), "bytes=" + QByteArray::number(body.size() / 2) + '-');
    EXPECT_EQ(requests[1].Header("If-Range"), ETag);
    EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
}

TEST_F(ResumeAndRetry, StartsOverWhenTheAnswerDoesNotContinueThePart)
{
    const QByteArray body = Pattern(300000);
    const qsizetype half = body.size() / 2;
    const QByteArray rest = "bytes=" + QByteArray::number(half) + '-';
    const Route cut = CutAt(Route::Ranges(body, ETag), half);
    const Route whole = Route::Ranges(body, ETag);
    const QByteArray changed = Pattern(250000);
    const struct {
        const char *name;
        std::vector<Route> turns;
        QByteArray result;
        int requests;
    } cases[] = {
        {"the server ignores ranges", {cut, WithHeaders(Route::Ok(body), {{"ETag", ETag}})}, body, 2},
        {"the file changed: a new entity tag", {cut, Route::Ranges(changed, "\"v2\"")}, changed, 2},
        {"a 206 of another range",
         {cut,
          WithHeaders(Route::Status(206, body.mid(half)),
                      {{"ETag", ETag}, {"Content-Range", "bytes 0-149999/300000"}}),
          whole},
         body,
         3},
        {"a 206 whose length does not add up",
         {cut,
          WithHeaders(Route::Status(206, body.mid(half + 10)),
                      {{"ETag", ETag}, {"Content-Range", "bytes 150000-299999/300000"}}),
          whole},
         body,
         3},
        {"a 206 of another version",
         {cut,
          WithHeaders(Route::Status(206, body.mid(half)),
                      {{"ETag", "\"v2\""}, {"Content-Range", "bytes 150000-299999/300000"}}),
          whole},
         body,
         3},
        {"416", {cut, Route::Status(416), whole}, body, 3},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::size_t before = server.Requests().size();
        server.ServeInTurn("/file", entry.turns);
        QFile::remove(Destination());

        EXPECT_EQ(Download("/file", Destination(), Retried()), QString());
        EXPECT_EQ(ReadAll(Destination()), entry.result);
        const auto requests = RequestsFrom(before);
        ASSERT_EQ(requests.size(), static_cast<std::size_t>(entry.requests));
        EXPECT_EQ(requests[1].Header("Range"), rest);
        EXPECT_EQ(requests.back().Header("Range"), entry.requests == 3 ? QByteArray() : rest);
        EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
    }
}

TEST_F(ResumeAndRetry, TransientFailuresAreTriedAgainUntilTheTriesAreSpent)
{
    const QByteArray body = Pattern(300000);
    const Route ok = Route::Ok(body);
    const QString aborted = QStringLiteral(
        "System Error.  Code: 12030.\nThe connection with the server was terminated abnormally");
    const struct {
        const char *name;
        std::vector<Route> turns;
        QString error; // empty: the file arrives
        int requests;
    } cases[] = {
        {"503 twice, then the file", {Route::Status(503), Route::Status(503), ok}, {}, 3},
        {"408, 429 and 500, then the file",
         {Route::Status(408), Route::Status(429), Route::Status(500), ok},
         {},
         4},
        {"502 and 504, then the file", {Route::Status(502), Route::Status(504), ok}, {}, 3},
        {"a reset, then the file", {Route::ResetMidBody(body, 1000), ok}, {}, 2},
        {"404 is tried once", {Route::Status(404), ok}, QStringLiteral("HTTP 404"), 1},
        {"403 is tried once", {Route::Status(403), ok}, QStringLiteral("HTTP 403"), 1},
        {"503 until the tries are spent", {Route::Status(503)}, QStringLiteral("HTTP 503"), 4},
        {"resets until the tries are spent", {Route::ResetMidBody(body, 1000)}, aborted, 4},
        {"stalls until the tries are spent",
         {Route::Stall()},
         QStringLiteral("System Error.  Code: 12002.\nThe operation timed out"),
         4},
        // Without a validator nothing is kept: each try starts anew.
        {"cut short until the tries are spent",
         {Route::CutShort(body, 1000)},
         QStringLiteral("Incomplete download"),
         4},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::size_t before = server.Requests().size();
        server.ServeInTurn("/file", entry.turns);
        WriteAll(Destination(), "old");

        EXPECT_EQ(Download("/file", Destination(), Retried()), entry.error);
        EXPECT_EQ(ReadAll(Destination()), entry.error.isEmpty() ? body : QByteArray("old"));
        const auto requests = RequestsFrom(before);
        EXPECT_EQ(requests.size(), static_cast<std::size_t>(entry.requests));
        for (const RecordedRequest &request : requests)
            EXPECT_EQ(request.Header("Range"), QByteArray());
        EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
    }
}

TEST_F(ResumeAndRetry, RetryAfterIsWaitedFor)
{
    server.ServeInTurn("/file", {WithHeaders(Route::Status(503), {{"Retry-After", "1"}}), Route::Ok("fine")});
    EXPECT_EQ(Download("/file", Destination(), Retried()), QString());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[1].at - requests[0].at, 1s);
}

TEST(RetryPolicy, RetryAfterIsReadAsSecondsOrADateOfAMinuteAtMost)
{
    const QDateTime now(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    const struct {
        QByteArray value;
        std::optional<std::chrono::milliseconds> wait;
    } cases[] = {
        {"0", 0s},
        {" 7 ", 7s},
        {"60", 60s},
        {"61", std::nullopt},
        {"-1", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
        {"Fri, 01 Mar 2024 12:00:30 GMT", 30s},
        {"Fri, 01 Mar 2024 11:00:00 GMT", 0s},
        {"Fri, 01 Mar 2024 12:05:00 GMT", std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(RetryAfterWait(entry.value, now), entry.wait) << entry.value.constData();
}

TEST(RetryPolicy, PausesGrowWithSomeJitterUnlessTheServerNamedOne)
{
    for (int retry = 1; retry <= 3; ++retry) {
        const auto least = 1000ms * (1 << (retry - 1));
        for (int sample = 0; sample < 20; ++sample) {
            const auto pause = RetryPause(retry, 1000ms, std::nullopt);
            EXPECT_GE(pause, least) << retry;
            EXPECT_LE(pause, least * 5 / 4) << retry;
        }
    }
    EXPECT_EQ(RetryPause(3, 1000ms, 1s), 1s);
}

// The pause before a retry holds no connection: with one connection per
// host, another worker gets it meanwhile.
TEST_F(ResumeAndRetry, AWaitingRetryHoldsNoConnection)
{
    const int limit = ConnectionsPerHost();
    const auto restore = qScopeGuard([limit] { SetConnectionsPerHost(limit); });
    SetConnectionsPerHost(1);
    server.ServeInTurn("/busy", {WithHeaders(Route::Status(503), {{"Retry-After", "2"}}), Route::Ok("late")});
    server.Serve("/other", Route::Ok("other"));
    TFileDownload waiting(server.Host(), QStringLiteral("/busy"), Destination(), Retried());
    waiting.Start();
    while (waiting.PendingRetry() == 0 && !waiting.Ended())
        std::this_thread::sleep_for(5ms);

    EXPECT_EQ(Download("/other", InFolder(QStringLiteral("other.bin"))), QString());
    EXPECT_FALSE(waiting.Ended());
    EXPECT_EQ(waiting.PendingRetry(), 1);
    waiting.WaitUntilEnded();
    EXPECT_EQ(waiting.ErrorText, QString());
    EXPECT_EQ(waiting.PendingRetry(), 0);
    EXPECT_EQ(ReadAll(Destination()), "late");
}

TEST_F(ResumeAndRetry, TheWholeFileMustHaveItsHashesBeforeItIsPutInPlace)
{
    const QByteArray body = Pattern(300000);
    WriteAll(Destination(), body);
    const std::uint32_t crc = FileCrc32(Destination());
    const QString sha = Sha256Of(body);
    const QString mismatch = QStringLiteral("failed verification");
    const struct {
        const char *name;
        std::optional<std::uint32_t> crc;
        std::optional<QString> sha;
        QString error;
    } cases[] = {
        {"its CRC-32", crc, std::nullopt, {}},
        {"another CRC-32", crc ^ 1u, std::nullopt, mismatch},
        {"its SHA-256", std::nullopt, sha, {}},
        {"another SHA-256", crc, Sha256Of("other"), mismatch},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Half arrives in one try, the rest in the next: the hashes are
        // those of the whole file.
        server.ServeInTurn("/file",
                           {CutAt(Route::Ranges(body, ETag), body.size() / 2), Route::Ranges(body, ETag)});
        WriteAll(Destination(), "old");
        TTransferOptions options = Retried();
        options.expectedCrc32 = entry.crc;
        options.sha256 = entry.sha;

        EXPECT_EQ(Download("/file", Destination(), options), entry.error);
        EXPECT_EQ(ReadAll(Destination()), entry.error.isEmpty() ? body : QByteArray("old"));
        EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
    }
}

// What an earlier run left beside the destination is resumed only when it
// is a regular file shorter than the version its identity names.
TEST_F(ResumeAndRetry, ALeftoverPartIsResumedOnlyWhenItCanBe)
{
    const QByteArray body = Pattern(300000);
    const QByteArray identity = "length=300000\netag=" + ETag + "\nlast-modified=\n";
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    WriteAll(victim, body.left(1000));
    const struct {
        const char *name;
        QByteArray part; // empty: a link to the victim
        QByteArray identity;
        QByteArray range; // of the request; empty: none
        QByteArray ifRange;
        bool identityIsPipe = false; // a pipe stands at the identity's name
    } cases[] = {
        {"a part with its identity", body.left(1000), identity, "bytes=1000-", ETag},
        {"a part identified by its date", body.left(1000), "length=300000\nlast-modified=" + Date,
         "bytes=1000-", Date},
        {"a damaged identity", body.left(1000), "length=many\netag=" + ETag, {}, {}},
        {"a part as long as the file", body, identity, {}, {}},
        {"a part that is a link", {}, identity, {}, {}},
        {"an identity that is a pipe", body.left(1000), {}, {}, {}, true},
    };
    server.Serve("/file", WithHeaders(Route::Ranges(body, ETag), {{"Last-Modified", Date}}));
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::size_t before = server.Requests().size();
        QFile::remove(PartFileName(Destination()));
        if (entry.part.isEmpty())
            ASSERT_TRUE(QFile::link(victim, PartFileName(Destination())));
        else
            WriteAll(PartFileName(Destination()), entry.part);
        QFile::remove(PartIdentityFileName(Destination()));
        if (entry.identityIsPipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(PartIdentityFileName(Destination())).constData(), 0600), 0);
        else
            WriteAll(PartIdentityFileName(Destination()), entry.identity);

        EXPECT_EQ(Download("/file", Destination(), Retried()), QString());
        EXPECT_EQ(ReadAll(Destination()), body);
        const auto requests = RequestsFrom(before);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Header("Range"), entry.range);
        EXPECT_EQ(requests[0].Header("If-Range"), entry.ifRange);
        EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
        EXPECT_EQ(ReadAll(victim), body.left(1000));
    }
}

// A part cut off for good stays for the next download, also when that one
// cannot reach the server; a refusal ends it.
TEST_F(ResumeAndRetry, OnlyAPartCutOffByTheNetworkStays)
{
    const QByteArray body = Pattern(300000);
    const QStringList kept{QStringLiteral("file.bin.download-part"),
                           QStringLiteral("file.bin.download-part.id")};
    enum class Next { None, Down, Refused };
    const struct {
        const char *name;
        Route first;
        Next next; // the next download
        QStringList left;
    } cases[] = {
        {"cut off", CutAt(Route::Ranges(body, ETag), 1000), Next::None, kept},
        {"cut off, then the server is down", CutAt(Route::Ranges(body, ETag), 1000), Next::Down, kept},
        {"cut off, then refused", CutAt(Route::Ranges(body, ETag), 1000), Next::Refused, {}},
        {"cut off without a validator", Route::CutShort(body, 1000), Next::None, {}},
    };
    TTransferOptions options = Retried();
    options.retries = 0;
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        RemovePart(Destination());
        server.Serve("/file", entry.first);
        EXPECT_EQ(Download("/file", Destination(), options), QStringLiteral("Incomplete download"));
        if (entry.next == Next::Refused)
            server.Serve("/file", Route::Status(404));
        server.SetDown(entry.next == Next::Down);
        if (entry.next != Next::None) {
            EXPECT_NE(Download("/file", Destination(), options), QString());
        }
        server.SetDown(false);
        EXPECT_EQ(FilesInFolder(), entry.left);
        if (!entry.left.isEmpty()) {
            EXPECT_EQ(ReadAll(PartFileName(Destination())), body.left(1000));
        }
    }
}
} // namespace

namespace {
// The length a manifest gives a file bounds what is kept of it: a part of
// another length is dropped, and a file without one is taken up to a limit
// only, its parts never kept.
TEST_F(ResumeAndRetry, TheManifestsSizeBoundsWhatIsWrittenAndKept)
{
    const QByteArray body = Pattern(300000);
    const QByteArray identity = "length=300000\netag=" + ETag + "\nlast-modified=\n";
    const QStringList whole{QStringLiteral("file.bin")};
    const QStringList part{QStringLiteral("file.bin.download-part"),
                           QStringLiteral("file.bin.download-part.id")};
    const struct {
        const char *name;
        std::optional<qint64> size;
        QByteArray part; // with `identity`, left by an earlier run; empty: none
        QByteArray identity;
        Route route;
        QString error;
        QByteArray range; // of the first request
        QStringList left;
    } cases[] = {
        {"a part of the file",
         300000,
         body.left(1000),
         identity,
         Route::Ranges(body, ETag),
         {},
         "bytes=1000-",
         whole},
        {"a part of a longer file",
         300000,
         body.left(1000),
         "length=600000\netag=" + ETag,
         Route::Ranges(body, ETag),
         {},
         {},
         whole},
        {"a part longer than its file",
         300000,
         body + "more",
         identity,
         Route::Ranges(body, ETag),
         {},
         {},
         whole},
        {"sized, cut off",
         300000,
         {},
         {},
         CutAt(Route::Ranges(body, ETag), 1000),
         QStringLiteral("Incomplete download"),
         {},
         part},
        {"unsized, cut off",
         std::nullopt,
         {},
         {},
         CutAt(Route::Ranges(body, ETag), 1000),
         QStringLiteral("Incomplete download"),
         {},
         {}},
        {"unsized, more than the limit announced",
         std::nullopt,
         {},
         {},
         Route::Announcing(UnsizedFileLimit + 1, "small"),
         QStringLiteral("The server's answer is larger than 4096 MiB."),
         {},
         {}},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        QFile::remove(Destination());
        RemovePart(Destination());
        if (!entry.part.isEmpty()) {
            WriteAll(PartFileName(Destination()), entry.part);
            WriteAll(PartIdentityFileName(Destination()), entry.identity);
        }
        server.Serve("/file", entry.route);
        const std::size_t before = server.Requests().size();

        EXPECT_EQ(Download("/file", Destination(), BatchTransferOptions({2000ms, 2000ms}, 1ms, entry.size)),
                  entry.error);
        const auto requests = RequestsFrom(before);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].Header("Range"), entry.range);
        EXPECT_EQ(FilesInFolder(), entry.left);
        if (entry.error.isEmpty()) {
            EXPECT_EQ(ReadAll(Destination()), body);
        }
    }
}
} // namespace
