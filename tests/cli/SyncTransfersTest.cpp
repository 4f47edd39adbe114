/*
 * Watches batches of the real program while transfers stall, drip or are broken off, then checks
 * the exit code, the messages and the folder. Slow and stalled routes hold a batch in a known
 * state; a test that sends a signal first waits for a sign of that state, on disk or in the
 * server's request log. The last test starts no process and calls the option parser directly.
 */
#include "SyncProducts.h"
#include "cli/SyncOptions.h"
#include "support/Waiting.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>

using namespace varnix;
using namespace varnix::test;

namespace {
// Looks for a carriage return, which redraws a line, and for the escape character that starts
// colour and cursor sequences. A plain line feed does not count.
bool HasControlCharacters(const QString &text) { return text.contains(u'\r') || text.contains(QChar(0x1b)); }
} // namespace

TEST_F(SyncProducts, AStalledFileFailsAfterTheTimeoutWhileTheOthersArrive)
{
    // Takes the place of the quick answer from SetUp. Harvest then has two files to fetch, b.lua
    // which arrives and c.lua which does not; a.lua is current and d.lua is ignored.
    servers.catalogue.Serve("/h/c.lua", Route::Stall());
    const SyncResult result = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest"),
                                        QStringLiteral("--timeout"), QStringLiteral("1")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains(QStringLiteral("c.lua: System Error.  Code: 12002.\n")))
        << result.errors.toStdString();
    // The closing line names c.lua alone: d.lua is missing too, but being on the ignore list it
    // does not make the product out of date.
    EXPECT_TRUE(result.errors.endsWith(QStringLiteral("Harvest is not up to date: c.lua\n")))
        << result.errors.toStdString();
    EXPECT_EQ(Read("Scripts/b.lua"), "new b");
    EXPECT_FALSE(Exists("Scripts/c.lua"));
    EXPECT_TRUE(PartFilesBelow(servers.program.Folder()).isEmpty());
}

// Stopped midway, varnix-sync ends at once, also with a transfer that
// stalls: what arrived whole is in place, nothing else is, and no part
// file or lock is left.
TEST_F(SyncProducts, CtrlCStopsTheBatchLeavingNoPartialFile)
{
    ServeSlowB();
    servers.catalogue.Serve("/h/c.lua", Route::Stall());
    const QString partOfB = servers.program.PathOf(QStringLiteral("Scripts/b.lua.download-part"));
    // The second pass can use the folder the first one left, since a stopped batch must leave
    // b.lua old and c.lua missing. Only d.lua arrived, so it alone is removed again.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QFile::remove(servers.program.PathOf(QStringLiteral("Scripts/d.lua")));
        // With --all the ignored d.lua is fetched as well, which gives the batch one file that is
        // soon whole beside one that drips and one that stalls.
        sync.Start({QStringLiteral("update"), QStringLiteral("Harvest"), QStringLiteral("--all")});
        // Midway means that d.lua is in place and b.lua's part file has bytes in it. A missing
        // part file has size 0, so the wait simply goes on until it appears.
        const bool midway =
            WaitUntil([&] { return Exists("Scripts/d.lua") && QFileInfo(partOfB).size() > 0; }, 20000);
        sync.Child().Signal(signal);
        // Finish comes before the check of midway, because a failed ASSERT leaves the test at once
        // and the child would not be waited for. As c.lua stalls, a program that waited for its
        // transfers would miss the ten seconds and have no exit code.
        const SyncResult result = sync.Finish(10000);
        ASSERT_TRUE(midway) << "the batch was not caught midway";
        // 130 is 128 + 2, the shell's number for SIGINT. It is expected after SIGTERM too, where
        // the shell's own rule would give 128 + 15 = 143.
        EXPECT_EQ(result.exitCode, 130) << result.errors.toStdString();
        EXPECT_TRUE(result.errors.endsWith(QStringLiteral("Stopped.\n"))) << result.errors.toStdString();
        EXPECT_EQ(Read("Scripts/d.lua"), "d");
        EXPECT_EQ(Read("Scripts/b.lua"), "old b");
        EXPECT_FALSE(Exists("Scripts/c.lua"));
        EXPECT_EQ(PartFilesBelow(servers.program.Folder()), QStringList());
        EXPECT_FALSE(Exists("Settings/folder.lock"));
    }
}

TEST_F(SyncProducts, IntoAFileProgressIsPlainLinesAndQuietLeavesItOut)
{
    ServeSlowB();
    const SyncResult plain = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest")});
    EXPECT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    // The two files are b.lua and c.lua. A line such as "1/2 files, 256 KB, 270 KB/s, 0:01 left"
    // matches, and a question mark may stand for the time. MultilineOption lets ^ and $ match at
    // each line, so one progress line among others is enough.
    const QRegularExpression progressLine(QStringLiteral(R"(^[0-2]/2 files, [\d.]+ [KM]B, [\d.]+ [KM]B/s, )"
                                                         R"((\d+:\d\d|\?) left$)"),
                                          QRegularExpression::MultilineOption);
    EXPECT_TRUE(progressLine.match(plain.errors).hasMatch()) << plain.errors.toStdString();
    EXPECT_FALSE(HasControlCharacters(plain.output + plain.errors));

    // Makes b.lua out of date again; without this the quiet run would have nothing to fetch and
    // its silence would prove nothing.
    servers.program.WriteFile(QStringLiteral("Scripts/b.lua"), "old b");
    const SyncResult quiet =
        sync.Run({QStringLiteral("update"), QStringLiteral("Harvest"), QStringLiteral("-q")});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.output + quiet.errors, QString());
    EXPECT_EQ(Read("Scripts/b.lua"), LargeB);
}

TEST_F(SyncProducts, OnATerminalProgressIsOneLineThatRedrawsItself)
{
    const QString script = FindProgram(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "needs script(1) to run the program on a terminal";
    ServeSlowB();
    // The shell that runs it starts in the test's folder, which an earlier
    // test may have removed.
    QDir::setCurrent(servers.program.Folder());
    sync.program = script;
    // An added --dir would go to script and not to the program it runs, so the folder is written
    // into the command instead.
    sync.namesFolder = false;
    const SyncResult result =
        sync.Run({QStringLiteral("-qec"),
                  QStringLiteral("'%1' update Harvest --dir '%2'")
                      .arg(QStringLiteral(VARNIX_SYNC_PROGRAM), servers.program.Folder()),
                  QStringLiteral("/dev/null")});
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // Each frame starts over at the line's beginning, without a new line.
    EXPECT_GE(result.output.count(QStringLiteral("\r1/2 files, ")), 2) << result.output.toStdString();
    EXPECT_FALSE(result.output.contains(QChar(0x1b)));
    // The terminal turns the program's line feed into a carriage return and a line feed.
    EXPECT_TRUE(result.output.contains(QStringLiteral("downloaded b.lua (512 KB)\r\n")))
        << result.output.toStdString();
}

TEST_F(SyncProducts, AfterCtrlCNoFurtherTransferStarts)
{
    // Forty files that drip for about two seconds each: thirty run, ten wait.
    QByteArray entries;
    for (int i = 0; i < 40; ++i) {
        const QByteArray name = "f" + QByteArray::number(i);
        entries += R"(<File save="Many/)" + name + R"(" hash=")" + HashTextOf(LargeB) + R"(" url="/many/)" +
                   name + R"("/>)";
        servers.catalogue.Serve("/many/" + name, Route::Drip(LargeB, 16384, 60));
    }
    servers.ServeCatalogue(R"(<C><Products><P language="en" name="Many" info="">)" + entries +
                           "</P></Products></C>");
    sync.Start({QStringLiteral("update"), QStringLiteral("Many")});
    const auto fileRequests = [&] {
        // Counts by path, so that the request for the catalogue itself is left out.
        const auto requests = servers.catalogue.Requests();
        return std::count_if(requests.cbegin(), requests.cend(), [](const RecordedRequest &request) {
            return request.path.startsWith("/many/");
        });
    };
    // A part file can appear before its request reaches the server, so wait for the thirty requests.
    const bool running = WaitUntil([&] { return fileRequests() == 30; }, 20000);
    sync.Child().Signal(SIGINT);
    const SyncResult result = sync.Finish(10000);
    ASSERT_TRUE(running);
    EXPECT_EQ(result.exitCode, 130) << result.errors.toStdString();
    // Still thirty after the end: the ten that waited were not started when the stop freed their
    // places.
    EXPECT_EQ(fileRequests(), 30);
    EXPECT_EQ(QDir(servers.program.PathOf(QStringLiteral("Many"))).entryList(QDir::Files | QDir::Hidden),
              QStringList());
}

TEST(SyncOptions, TheRateLimitIsSpelledAsCurlSpellsIt)
{
    // Suffixes count in steps of 1024, in either case: 1.5M is 1.5 * 1048576 = 1572864, written 3
    // << 19. A rate of 0 is a value and differs from no value, which marks text that is refused,
    // such as 2MB with its second letter.
    const struct {
        const char *text;
        std::optional<qint64> rate;
    } cases[] = {
        {"0", 0},
        {"1000", 1000},
        {"500K", 500 * 1024},
        {"500k", 500 * 1024},
        {"2M", 2 << 20},
        {"1.5M", 3 << 19},
        {"1G", 1LL << 30},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"fast", std::nullopt},
        {"2MB", std::nullopt},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(ParseRate(QString::fromLatin1(entry.text)), entry.rate) << entry.text;

    // Goes through the whole command line: a rate that cannot be read leaves no options at all and
    // puts the message in text.
    const auto parsed = [](const QString &rate) {
        return ParseSyncCommandLine({QStringLiteral("varnix-sync"), QStringLiteral("update"),
                                     QStringLiteral("Harvest"), QStringLiteral("--limit-rate"), rate},
                                    QStringLiteral("/p"));
    };
    EXPECT_EQ(parsed(QStringLiteral("2M")).options->limitRate, 2 << 20);
    EXPECT_FALSE(parsed(QStringLiteral("fast")).options);
    EXPECT_EQ(parsed(QStringLiteral("fast")).text,
              QStringLiteral("--limit-rate takes bytes a second, such as 500K, 2M or 0."));
}
