/*
 * Runs TFileDownload against loopback HTTP servers and checks the error text, the progress counts
 * and what is left on disk. Most tests serve a Route, call the fixture's Download and then read
 * Destination() and FilesInFolder(); those that need many workers or act in mid-transfer build
 * TFileDownload themselves and call Start before WaitUntilEnded. The TransferSafety tests need no
 * server: they put a stub for easySetopt into a copy of the curl function table and talk to it
 * through a variable at namespace scope. The rate limit is set by a free function and outlives a
 * worker, so the test that lowers it also lifts it again.
 */
#include "WorkerFixture.h"
#include "manifest/Utils.h"
#include "platform/ConnectionLimit.h"
#include "platform/CurlLibrary.h"
#include "platform/FolderHandle.h"
#include "platform/TransferLoop.h"
#include "transfer/PartFiles.h"

#include "support/FileHashes.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <vector>

using namespace varnix;
using namespace varnix::test;
using namespace std::chrono_literals;

namespace {
class FileDownload : public WorkerTest {};

struct WorkerCase {
    // Shown by SCOPED_TRACE when a check in that round fails.
    const char *name;
    Route route;
    QString error;     // empty: success
    QByteArray result; // the destination's content on success
};

TEST_F(FileDownload, PutsOnlyWholeFilesInPlace)
{
    const QByteArray body = Pattern(300000);
    const WorkerCase cases[] = {
        {"announced length", Route::Ok(body), {}, body},
        {"no Content-Length", Route::NoLength(body), {}, body},
        {"chunked", Route::Chunked(body), {}, body},
        {"announced 0, empty body", Route::Ok({}), {}, {}},
        {"extra bytes past the announced length are not part of it",
         Route::Announcing(5, "hello world"),
         {},
         "hello"},
        {"404", Route::Status(404, "not here"), QStringLiteral("HTTP 404"), {}},
        {"cut short", Route::CutShort(body, 100000), QStringLiteral("Incomplete download"), {}},
        {"5 GB announced, small body",
         Route::Announcing(5LL << 30, "small"),
         QStringLiteral("Incomplete download"),
         {}},
        {"reset mid-body",
         Route::ResetMidBody(body, 100000),
         QStringLiteral(
             "System Error.  Code: 12030.\nThe connection with the server was terminated abnormally"),
         {}},
    };
    // The rounds share one address and one destination, so both the old destination and a stale
    // part file are written anew each time; otherwise a case could pass on what the round before
    // it left.
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        server.Serve("/file", entry.route);
        WriteAll(Destination(), "old content");
        // A part file left by an earlier run is overwritten, never appended to.
        WriteAll(PartFileName(Destination()), "leftover from an earlier run, longer than some bodies");

        EXPECT_EQ(Download("/file", Destination()), entry.error);
        // A failed download must leave the former file untouched. In the "cut short" case 100000
        // of 300000 bytes have arrived, yet the destination still reads "old content".
        EXPECT_EQ(ReadAll(Destination()), entry.error.isEmpty() ? entry.result : QByteArray("old content"));
        // The part file must be gone either way: renamed over the destination on success, removed
        // on failure. As one was planted above, doing nothing would show up here as a second name.
        EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
        // Taken as the bytes arrived, so that the check after the batch
        // need not read the file.
        if (entry.error.isEmpty()) {
            // The checksum covers what was kept, not what was sent: for the body "hello world"
            // announced as 5 bytes it is that of "hello".
            EXPECT_EQ(arrivedCrc32, Crc32(entry.result));
        }
    }
}

TEST_F(FileDownload, PutsInPlaceOnlyTheBytesOfTheExpectedSha256)
{
    const QByteArray real = Pattern(1000);
    // Shares its CRC-32 with the real body, which the next line confirms, so that a CRC check
    // cannot tell the two apart and SHA-256 has to.
    const QByteArray forged = WithCrc32Of("MZ evil program", real);
    ASSERT_EQ(HashText(Crc32(forged)), HashText(Crc32(real)));
    const QByteArray large = Pattern(6 * 1024 * 1024); // hashed beside the transfer
    const QString failed = QStringLiteral("failed verification");
    const struct {
        const char *name;
        Route route;
        // No value means that nothing is checked, so even the forged bytes go in place. An empty
        // digest is different: it is a digest that no body matches, and the download fails. The
        // comparison is exact, so the right digest in capitals fails too.
        std::optional<QString> sha256;
        // The body cut at 5 of 6 MiB expects "Incomplete download" although a digest is given: a
        // missing end is reported as such and not as a failed verification.
        QString error;
    } cases[] = {
        {"the expected bytes", Route::Ok(real), Sha256Of(real), {}},
        {"nothing expected", Route::Ok(forged), std::nullopt, {}},
        {"large body in small pieces", Route::Drip(large, 7000, 0), Sha256Of(large), {}},
        {"chunked", Route::Chunked(large), Sha256Of(large), {}},
        {"same CRC-32, other bytes", Route::Ok(forged), Sha256Of(real), failed},
        {"digest in capitals", Route::Ok(real), Sha256Of(real).toUpper(), failed},
        {"empty digest", Route::Ok(real), QString(), failed},
        {"empty body", Route::Ok({}), Sha256Of(real), failed},
        {"large body cut short", Route::CutShort(large, 5 * 1024 * 1024), Sha256Of(large),
         QStringLiteral("Incomplete download")},
        {"large body, another digest", Route::Ok(large), Sha256Of(real), failed},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        server.Serve("/file", entry.route);
        WriteAll(Destination(), "old content");
        EXPECT_EQ(Download("/file", Destination(), {.sha256 = entry.sha256}), entry.error);
        // The served body doubles as the expected content, which works because the cases that
        // succeed here send exactly the length they announce.
        EXPECT_EQ(ReadAll(Destination()),
                  entry.error.isEmpty() ? entry.route.body : QByteArray("old content"));
        EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
    }
}

TEST_F(FileDownload, APartFileLinkIsReplacedNotWrittenThrough)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("victim"));
    WriteAll(target, "must stay");
    // Opening the part file for writing through this link would empty or overwrite the file
    // outside, so the link itself has to go before the first byte is written.
    ASSERT_TRUE(QFile::link(target, PartFileName(Destination())));
    server.Serve("/file", Route::Ok("new"));
    EXPECT_EQ(Download("/file", Destination()), QString());
    EXPECT_EQ(ReadAll(Destination()), "new");
    EXPECT_EQ(ReadAll(target), "must stay");
}

TEST_F(FileDownload, FollowsRedirectsOverPlainHttpOnly)
{
    server.Serve("/file", Route::Ok("moved here"));
    server.Serve("/to-path", Route::Redirect("/file"));
    server.Serve("/absolute", Route::Redirect(server.Url("/file"), 301));
    // Same address and port as the working redirects, so the scheme is what differs, and the
    // expected code 12156 shows that the redirect itself was refused.
    server.Serve("/secure",
                 Route::Redirect("https://127.0.0.1:" + QByteArray::number(server.Port()) + "/file"));
    // Points at itself, so it ends when the permitted number of redirects is used up; that gives
    // the same error as a changed scheme.
    server.Serve("/loop", Route::Redirect("/loop"));
    const QString redirectFailed = QStringLiteral("System Error.  Code: 12156.\nThe redirection failed "
                                                  "because either the scheme changed or all attempts made "
                                                  "to redirect failed");
    const struct {
        QByteArray path;
        QString error;
    } cases[] = {{"/to-path", {}}, {"/absolute", {}}, {"/secure", redirectFailed}, {"/loop", redirectFailed}};
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.path.constData());
        // With no old file in the way, the existence check below tells whether this round put one
        // there.
        QFile::remove(Destination());
        EXPECT_EQ(Download(entry.path, Destination()), entry.error);
        EXPECT_EQ(QFile::exists(Destination()), entry.error.isEmpty());
    }
}

// A manifest's address is only ever a path on its own host: nothing in it
// can name another host, port or user.
TEST_F(FileDownload, AnAddressCanNeverLeadToAnotherHost)
{
    LoopbackHttpServer other;
    other.ServeUnlisted(Route::Ok("from the other server"));
    const QByteArray otherAddress = "127.0.0.1:" + QByteArray::number(other.Port());
    // No path is registered on either server, so both answer whatever they are asked; the body
    // then tells which of them was reached.
    server.ServeUnlisted(Route::Ok("from the manifest's host"));
    const struct {
        QByteArray url;
        QString error;
        // Compared as it went over the wire. In "/a b#c" the blank becomes %20 and the hash sign
        // %23; an unescaped hash sign would start a fragment and cut the path down to "/a b".
        QByteArray pathAsked; // of the manifest's host; empty: none
    } cases[] = {
        {"@" + otherAddress + "/x", QStringLiteral("System Error.  Code: 12005."), {}},
        {"//" + otherAddress + "/x", {}, "//" + otherAddress + "/x"},
        {"/@" + otherAddress + "/x", {}, "/@" + otherAddress + "/x"},
        {"/a b#c", {}, "/a%20b%23c"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.url.constData());
        QFile::remove(Destination());
        // The server's list grows over the rounds, so the count is taken before the download and
        // compared after it.
        const std::size_t asked = server.Requests().size();
        EXPECT_TRUE(Download(entry.url, Destination()).startsWith(entry.error));
        EXPECT_EQ(ReadAll(Destination()), entry.error.isEmpty() ? "from the manifest's host" : "<missing>");
        // Fatal, because back() below needs a list that is not empty. The address starting with
        // "@" must add no request at all: it would turn the manifest's host into a user name, and
        // fails with 12005 instead.
        ASSERT_EQ(server.Requests().size(), asked + (entry.pathAsked.isEmpty() ? 0 : 1));
        if (!entry.pathAsked.isEmpty()) {
            EXPECT_EQ(server.Requests().back().path, entry.pathAsked);
        }
    }
    EXPECT_TRUE(other.Requests().empty());
}

// A download goes on in the folder it was started in: a link that another
// program puts in that folder's place while the file arrives leads none of
// it, its part, the part's identity or its rename, anywhere else.
TEST_F(FileDownload, AFolderSwappedForALinkDuringADownloadTakesNothingOutside)
{
    QTemporaryDir program;
    QTemporaryDir outside;
    const QString folder = program.filePath(QStringLiteral("Scripts"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray body = Pattern(400000);
    Route slow = Route::Ranges(body, "\"v1\"");
    // 400000 bytes in pieces of 16384 make 25 pieces, and at 20 ms apart the body takes about half
    // a second, which leaves time to swap the folder.
    slow.dripBytes = 16384;
    slow.dripIntervalMs = 20;
    server.Serve("/file", slow);
    TTransferOptions options = BatchTransferOptions({2000ms, 2000ms}, 1ms, body.size());
    int error = 0;
    // Opened before the swap, so it stands for the folder itself and not for its name. The worker
    // below still gets the full path, which by the end leads through the link.
    options.folder = TFolderHandle::OpenBelow(program.path(), folder, error);
    ASSERT_TRUE(options.folder);
    TFileDownload worker(server.Host(), QStringLiteral("/file"), folder + QStringLiteral("/file.bin"),
                         options);
    worker.Start();
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The swap has to come after the part file exists and before the transfer ends; the ten
    // seconds keep a download that never starts from hanging the test.
    while (!QFile::exists(folder + QStringLiteral("/file.bin.download-part")) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    // A rename keeps the folder's identity, so the open handle now refers to Scripts.old, where
    // the finished file is expected.
    ASSERT_TRUE(QDir(program.path()).rename(QStringLiteral("Scripts"), QStringLiteral("Scripts.old")));
    ASSERT_TRUE(QFile::link(outside.path(), folder));
    worker.WaitUntilEnded();

    EXPECT_EQ(worker.ErrorText, QString());
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(ReadAll(program.filePath(QStringLiteral("Scripts.old/file.bin"))), body);
}

TEST_F(FileDownload, ReportsProgressOnlyOnceHeadersArrive)
{
    server.Serve("/stall", Route::Stall());
    TFileDownload worker(server.Host(), QStringLiteral("/stall"), Destination(),
                         {.timeouts = {2000ms, 800ms}});
    worker.GetProgress(received, expected);
    EXPECT_EQ(received, 0);
    // -1 stands for a length not known, which sets it apart from an announced length of 0.
    EXPECT_EQ(expected, -1);
    worker.Start();
    // Ends when the transfer gives up by itself with the time-out 12002; until then no reading may
    // show a byte or a length.
    while (!worker.Ended()) {
        std::this_thread::sleep_for(50ms);
        worker.GetProgress(received, expected);
        ASSERT_EQ(received, 0);
        ASSERT_EQ(expected, -1);
    }
    EXPECT_EQ(worker.ErrorText, QStringLiteral("System Error.  Code: 12002.\nThe operation timed out"));
    EXPECT_EQ(FilesInFolder(), QStringList());
}

TEST_F(FileDownload, ProgressEndsAtTheBytesReceived)
{
    const QByteArray body = Pattern(200000);
    server.Serve("/length", Route::Drip(body, 50000, 20));
    EXPECT_EQ(Download("/length", Destination()), QString());
    // Download leaves the last counts in received and expected, the same variables the test above
    // fills through GetProgress.
    EXPECT_EQ(received, body.size());
    EXPECT_EQ(expected, body.size());

    server.Serve("/nolength", Route::NoLength(body));
    EXPECT_EQ(Download("/nolength", Destination()), QString());
    EXPECT_EQ(received, body.size());
    // Without a Content-Length the total stays unknown even after the body has arrived whole.
    EXPECT_EQ(expected, -1);
}

TEST_F(FileDownload, ARefusedRenameKeepsTheOldDestination)
{
    // A non-empty folder cannot be replaced by a file.
    server.Serve("/file", Route::Ok("new"));
    ASSERT_TRUE(QDir().mkpath(Destination() + QStringLiteral("/inside")));
    // 21 is EISDIR on Linux, the error for renaming a file over a folder. The transfer itself went
    // well, so this is the failure of the last step.
    EXPECT_TRUE(Download("/file", Destination()).startsWith(QStringLiteral("System Error.  Code: 21.\n")));
    EXPECT_TRUE(QDir(Destination() + QStringLiteral("/inside")).exists());
    // The one name left is the folder made above; the part file is removed after the refused
    // rename.
    EXPECT_EQ(FilesInFolder(), QStringList{QStringLiteral("file.bin")});
}

TEST_F(FileDownload, AMissingFolderIsReportedWithThePartFileName)
{
    server.Serve("/file", Route::Ok("new"));
    const QString destination = Destination() + QStringLiteral("-folder/file.bin");
    // The parent folder does not exist, so creating the part file fails first, and the message
    // names that file rather than the destination.
    EXPECT_EQ(Download("/file", destination),
              QStringLiteral("Cannot create file \"%1\". No such file or directory")
                  .arg(PartFileName(destination)));
}

// Today's idle time-out alone would let one byte now and then hold a
// download, and the program folder's lock, for ever.
TEST_F(FileDownload, AServerThatDripsBytesFailsAsStalled)
{
    // 200 bytes at one per 100 ms would take 20 seconds. The gaps stay far below 800 ms, so a
    // time-out that restarts with each byte would not fire.
    server.Serve("/drip", Route::Drip(Pattern(200), 1, 100));
    EXPECT_EQ(Download("/drip", Destination(), {.timeouts = {2000ms, 800ms}}),
              QStringLiteral("System Error.  Code: 12002.\nThe operation timed out"));
    EXPECT_EQ(FilesInFolder(), QStringList());
}

// The limit holds for all transfers together, not for each.
TEST_F(FileDownload, TheRateLimitHoldsForAllTransfersTogether)
{
    constexpr int Files = 30;
    constexpr qint64 Limit = 1024 * 1024;
    // 102400 bytes, just below the 104857 that a tenth of a second allows. Were the limit counted
    // per transfer, each file could go at once and the test would see no delay.
    const QByteArray body = Pattern(100 * 1024);
    server.Serve("/file", Route::Ok(body));
    transfer_loop::SetRateLimit(Limit);
    // Lifts the limit however the test is left; the tests that follow in this process would
    // otherwise be slowed.
    const auto unlimited = qScopeGuard([] { transfer_loop::SetRateLimit(0); });
    std::vector<std::unique_ptr<TFileDownload>> workers;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < Files; ++i) {
        workers.push_back(std::make_unique<TFileDownload>(server.Host(), QStringLiteral("/file"),
                                                          InFolder(QString::number(i))));
        workers.back()->Start();
    }
    for (auto &worker : workers) {
        worker->WaitUntilEnded();
        EXPECT_EQ(worker->ErrorText, QString());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Less the first tenth of a second's allowance, which may go at once.
    const double least = static_cast<double>(Files * body.size() - Limit / 10) / Limit;
    // 30 files of 102400 bytes are 3072000; less 104857 that leaves 2967143 bytes, or about 2.83
    // seconds at 1 MiB a second. A tenth is taken off for timing, so about 2.55 seconds must pass.
    EXPECT_GE(seconds, least * 0.9);
    for (int i = 0; i < Files; ++i)
        EXPECT_EQ(ReadAll(InFolder(QString::number(i))), body) << i;
}

// Tells the stub below which option to refuse. CURLOPT_LASTENTRY marks the end of curl's list and
// is no option to set, so with it nothing is refused.
CURLoption refused = CURLOPT_LASTENTRY;
// Variadic like curl_easy_setopt, so that it fits the table. It ignores the handle, which lets the
// test pass nullptr.
CURLcode RefusingSetopt(CURL *, CURLoption option, ...)
{
    return option == refused ? CURLE_UNKNOWN_OPTION : CURLE_OK;
}

// A library that refuses a setting the transfer's safety rests on fails it
// with that setting's name rather than running with less.
TEST(TransferSafety, ARefusedSafetySettingIsNamed)
{
    // A copy, so the table used by real transfers keeps its own easySetopt.
    TCurlLibrary library = *Curl();
    library.easySetopt = RefusingSetopt;
    const struct {
        CURLoption option;
        const char *name;
    } cases[] = {
        {CURLOPT_PROTOCOLS_STR, "protocols"},           {CURLOPT_REDIR_PROTOCOLS_STR, "redirect protocols"},
        {CURLOPT_SSL_VERIFYPEER, "certificate check"},  {CURLOPT_SSL_VERIFYHOST, "host name check"},
        {CURLOPT_CAINFO, "certificate authority file"},
    };
    for (const auto &entry : cases) {
        refused = entry.option;
        EXPECT_EQ(SetSafetyOptions(library, nullptr, "https", "ca.pem", MaxRedirects),
                  QString::fromLatin1(entry.name));
    }
    // The counterpart: with nothing refused the answer is empty, so the names above come from the
    // refusals alone.
    refused = CURLOPT_LASTENTRY;
    EXPECT_EQ(SetSafetyOptions(library, nullptr, "https", "ca.pem", MaxRedirects), QString());
}

// Holds the options in the order they were set, without their values; the test clears it before
// each case.
std::vector<CURLoption> setOptions;
CURLcode RecordingSetopt(CURL *, CURLoption option, ...)
{
    setOptions.push_back(option);
    return CURLE_OK;
}

// The system's certificate folder is left out only where the bundle of the
// same authorities stands and no other file is trusted: the library reads
// the bundle once then, rather than for every connection.
TEST(TransferSafety, TheCertificateFolderIsLeftOutOnlyForTheSystemBundleAlone)
{
    TCurlLibrary library = *Curl();
    library.easySetopt = RecordingSetopt;
    const struct {
        const char *caFile;
        bool bundleStands;
        bool folderLeftOut;
    } cases[] = {{"", true, true}, {"", false, false}, {"ca.pem", true, false}};
    for (const auto &entry : cases) {
        setOptions.clear();
        library.systemBundleStands = entry.bundleStands;
        ASSERT_EQ(SetSafetyOptions(library, nullptr, "https", entry.caFile, MaxRedirects), QString());
        // Curl can have a certificate folder built in, so leaving it out takes a call that sets
        // CURLOPT_CAPATH. One such call is therefore the sign that it was left out.
        EXPECT_EQ(std::ranges::count(setOptions, CURLOPT_CAPATH), entry.folderLeftOut ? 1 : 0)
            << entry.caFile << entry.bundleStands;
        EXPECT_EQ(std::ranges::count(setOptions, CURLOPT_CAINFO), *entry.caFile ? 1 : 0);
    }
}

TEST(DownloadConnectionLimit, LetsThirtyWorkersTalkToOneHostAtOnce)
{
    SetDownloadConnectionLimit();
    SetDownloadConnectionLimit(); // a second run is as good as the first
    EXPECT_EQ(ConnectionsPerHost(), DownloadConnectionLimit);

    LoopbackHttpServer server;
    // About a second each, so that all of them overlap even on a loaded
    // machine; close-delimited, so a client ends only after the server has
    // counted its connection as closed.
    Route slow = Route::Drip(Pattern(20), 1, 50);
    slow.framing = Route::Framing::CloseDelimited;
    server.Serve("/slow", slow);
    QTemporaryDir folder;
    std::vector<std::unique_ptr<TFileDownload>> workers;
    // One worker more than the limit, so that the last has to wait for a free connection.
    for (int i = 0; i < DownloadConnectionLimit + 1; ++i) {
        workers.push_back(std::make_unique<TFileDownload>(server.Host(), QStringLiteral("/slow"),
                                                          folder.filePath(QString::number(i))));
        workers.back()->Start();
    }
    for (auto &worker : workers) {
        worker->WaitUntilEnded();
        EXPECT_EQ(worker->ErrorText, QString());
    }
    // Equality checks both sides: a higher count means the limit did not hold, a lower one that
    // the workers were held back too early.
    EXPECT_EQ(server.MaxConcurrentConnections(), DownloadConnectionLimit);
}
} // namespace
