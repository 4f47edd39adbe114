/*
 * Checks the queue of download jobs and the texts shown for their progress, with no window, server
 * or disk involved. The queue tests add jobs to a fresh list and read them back in order, looking
 * at the details kept and at which duplicates are dropped. The text tests compare sizes, progress
 * and status lines with exact strings. The interface language is a global that these texts read,
 * so the test that switches it must put it back.
 */
#include "transfer/DownloadJobs.h"
#include "language/UiLanguages.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace varnix;

TEST(DownloadJobs, AQueuedJobKeepsWhatItsFileMustBeAndWhyItIsRefused)
{
    TDownloadJobList jobs;
    jobs.Add({QStringLiteral("127.0.0.1:8080"),
              QStringLiteral("/files/a b.dll"),
              QStringLiteral("/opt/app/Plugins/a b.dll"),
              {0x1234u, QStringLiteral("ab"), 300}});
    // Refused jobs share the list with queued ones, so this one takes index 1, and only its
    // refusal text tells it from a job that was added.
    jobs.Refuse({QStringLiteral("host"), QStringLiteral("/x"), QStringLiteral("/opt/x")},
                QStringLiteral("no"));
    // Stops the test on a wrong count, because the lines below index both entries.
    ASSERT_EQ(jobs.size(), 2);
    const TDownloadJob &queued = jobs.Jobs()[0];
    EXPECT_EQ(queued.url, QStringLiteral("/files/a b.dll"));
    EXPECT_EQ(queued.hashes.crc32, 0x1234u);
    EXPECT_EQ(queued.hashes.sha256, QStringLiteral("ab"));
    EXPECT_EQ(queued.hashes.size, 300);
    EXPECT_EQ(queued.refusal, std::nullopt);
    EXPECT_EQ(jobs.Jobs()[1].refusal, QStringLiteral("no"));
}

TEST(DownloadJobs, QueueKeepsOneJobPerDestinationAsTheFileSystemComparesNames)
{
    struct Case {
        const char16_t *queued;
        const char16_t *other;
        // Both flags say whether the second job stays as well: true means two jobs, false means it
        // was dropped as a duplicate.
        bool keptWhereCaseIsIgnored;
        bool keptWhereCaseIsTold;
    };
    const Case cases[] = {
        {u"/p/Scripts/Main.LUA", u"/p/scripts/main.lua", false, true},
        {u"/p/a.dll", u"/p/a.dll", false, false},
        {u"/p/Ärger.txt", u"/p/ärger.txt", false, true},
        {u"/p/a.dll", u"/p/a.dl", true, true},
        {u"/p/one/a.dll", u"/p/two/a.dll", true, true},
    };
    for (const auto &c : cases) {
        for (const bool ignoreCase : {true, false}) {
            TDownloadJobList jobs;
            // Set before the first Add, so both paths are compared under the same rule. Main.LUA
            // and main.lua then give one job when case is ignored and two when it is told apart.
            jobs.SetFileNamesIgnoreCase(ignoreCase);
            jobs.Add({QStringLiteral("h1"), QStringLiteral("/u1"), QString::fromUtf16(c.queued)});
            jobs.Add({QStringLiteral("h2"), QStringLiteral("/u2"), QString::fromUtf16(c.other)});
            const bool kept = ignoreCase ? c.keptWhereCaseIsIgnored : c.keptWhereCaseIsTold;
            ASSERT_EQ(jobs.size(), kept ? 2 : 1) << QString::fromUtf16(c.other).toStdString() << ignoreCase;
            EXPECT_EQ(jobs.Jobs().front().host, QStringLiteral("h1")); // the first one queued stays
        }
    }
}

TEST(DownloadJobs, FormatSizeRoundsAndUsesTheLocaleSeparator)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        qint64 bytes;
        const char *english;
        const char *german;
    };
    // The byte count picks the unit before rounding: 1048575 is still below 1 MB, so it rounds to
    // 1024 KB. Megabytes keep up to two decimals without trailing zeros.
    const Case cases[] = {
        {-1, "?", "?"},
        {0, "0 KB", "0 KB"},
        {511, "0 KB", "0 KB"},
        {512, "1 KB", "1 KB"},
        {1048575, "1024 KB", "1024 KB"}, // no group separator
        {1048576, "1 MB", "1 MB"},
        {1048576 + 524288, "1.5 MB", "1,5 MB"},
        {1048576 + 10486, "1.01 MB", "1,01 MB"},
        {2 * 1048576 - 5242, "2 MB", "2 MB"}, // 1.995 rounds up to a whole number
        {5LL * 1024 * 1048576, "5120 MB", "5120 MB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatSize(c.bytes, english), QString::fromLatin1(c.english)) << c.bytes;
        EXPECT_EQ(FormatSize(c.bytes, german), QString::fromLatin1(c.german)) << c.bytes;
    }
}

TEST(DownloadJobs, ProgressAndStatusTextsFollowTheInterfaceLanguage)
{
    // Runs however the test ends, so later tests in this process find language 0 again.
    const auto restore = qScopeGuard([] { UiLanguageIndex = 0; });
    EXPECT_EQ(FileProgressText(0, -1), QStringLiteral("Waiting for data..."));
    // The expected size comes from FormatSize too, so the check doesn't depend on the default
    // locale.
    EXPECT_EQ(FileProgressText(2048, -1), FormatSize(2048) + QStringLiteral(" / ?"));
    EXPECT_EQ(FileProgressText(0, 0), QStringLiteral("0 KB / 0 KB"));
    // A retry outranks the sizes of the try before it.
    EXPECT_EQ(FileProgressText(4096, 8192, 2, 3), QStringLiteral("Retrying (2 of 3)..."));
    EXPECT_EQ(BatchStatusText(3, 45, 30), QStringLiteral("Downloading: 3 / 45 files (up to 30 at once)"));
    UiLanguageIndex = 1;
    EXPECT_EQ(FileProgressText(0, -1), QStringLiteral("Aguardando dados..."));
    EXPECT_EQ(FileProgressText(0, -1, 1, 3), QStringLiteral("Tentando novamente (1 de 3)..."));
    EXPECT_EQ(BatchStatusText(0, 1, 30), QStringLiteral("Baixando: 0 / 1 arquivos (até 30 por vez)"));
}

TEST(DownloadJobs, ProgressTextsAreFoundByNameIgnoringCase)
{
    TFileProgressTexts texts;
    texts.Set(QStringLiteral("Plugin.DLL"), QStringLiteral("1 KB / 2 KB"));
    EXPECT_EQ(texts.Value(QStringLiteral("plugin.dll")), QStringLiteral("1 KB / 2 KB"));
    EXPECT_EQ(texts.Value(QStringLiteral("other.dll")), std::nullopt);
}
