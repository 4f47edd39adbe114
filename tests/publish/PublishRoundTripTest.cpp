// The maker's whole workflow with the real programs: varnix-publish writes
// the manifests, a loopback server serves them with the release's files,
// and varnix-sync reads them as the updater does.
#include "PublishPrograms.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
// Plays both sides of a release. The maker's files lie in `releases` and the manifests mostly in
// `site`; two loopback servers stand for the catalogue and the bot host, and `program` is the
// folder the updater fills. A test publishes, serves the result and then runs Sync against it.
class PublishRoundTrip : public ::testing::Test {
protected:
    // Serves every file below `folder` at `urlFolder` + its path, as a web
    // server serves a folder: the request path is percent-encoded.
    static void ServeFolder(test::LoopbackHttpServer &server, const QString &folder, const QString &urlFolder)
    {
        // Only files present at this moment get a route, so a folder that gains files has to be
        // served again.
        QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // The slash is kept out of the encoding: "/files/" and "Scripts/route planner.lua"
            // become "/files/Scripts/route%20planner.lua".
            server.Serve(QUrl::toPercentEncoding(urlFolder + QDir(folder).relativeFilePath(path), "/"),
                         test::Route::File(path));
        }
    }

    // Runs varnix-sync on the test's program folder. The two host variables are set for the child
    // process only and point it at the loopback servers.
    ProgramRun Sync(const QStringList &arguments)
    {
        return RunProgram(QStringLiteral(VARNIX_SYNC_PROGRAM),
                          arguments + QStringList{QStringLiteral("--dir"), program.path()},
                          {QStringLiteral("VARNIX_CATALOGUE_HOST=") + catalogue.Host(),
                           QStringLiteral("VARNIX_BOT_HOST=") + bot.Host()});
    }

    test::LoopbackHttpServer catalogue;
    test::LoopbackHttpServer bot;
    QTemporaryDir releases;
    QTemporaryDir site;
    QTemporaryDir program;
};

TEST_F(PublishRoundTrip, FromAnEmptyFolderToAnUpdateAndACheckBeforeUpload)
{
    const QString release = releases.filePath(QStringLiteral("catalogue"));
    // The space in this name takes the file through the percent-encoding of request paths.
    WriteFile(release + QStringLiteral("/Scripts/route planner.lua"), "-- route 1");
    WriteFile(release + QStringLiteral("/Data/maps.dat"), "maps");
    const QString manifest = site.filePath(QStringLiteral("updater.xml"));
    const ProgramRun made =
        Publish({QStringLiteral("--product"), QStringLiteral("My Tool"), QStringLiteral("--url-prefix"),
                 QStringLiteral("/files/"), release, manifest});
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    // The lines come in path order, not in the order the files were written: Data before Scripts.
    EXPECT_EQ(made.output, QStringLiteral("added Data/maps.dat\nadded Scripts/route planner.lua\n"));
    catalogue.Serve("/updater.xml", test::Route::File(manifest));
    ServeFolder(catalogue, release, QStringLiteral("/files/"));
    // The bot host answers with a manifest that lists no files, so everything the update brings
    // comes from the catalogue.
    bot.Serve("/update/zoz/updater.xml", test::Route::Ok("<QuorvatinUpdate/>"));

    const ProgramRun update = Sync({QStringLiteral("update"), QStringLiteral("My Tool")});
    EXPECT_EQ(update.exitCode, 0) << update.errors.toStdString();
    EXPECT_EQ(ReadFile(program.filePath(QStringLiteral("Scripts/route planner.lua"))), "-- route 1");
    // Right after the update nothing may be out of date: exit code 0 and no file listed.
    const ProgramRun current = Sync({QStringLiteral("check"), QStringLiteral("My Tool")});
    EXPECT_EQ(current.exitCode, 0) << current.errors.toStdString();
    EXPECT_EQ(current.output, QString());
    EXPECT_EQ(Publish({QStringLiteral("verify"), release, manifest}).exitCode, 0);

    // The manifest is kept as lines, to show that publishing again touches only the entry of the
    // changed file.
    const QByteArrayList before = ReadFile(manifest).split('\n');
    WriteFile(release + QStringLiteral("/Data/maps.dat"), "maps 2");
    // Neither product nor URL prefix is given this time: the file already has an entry, and the
    // manifest exists.
    const ProgramRun republished = Publish({release, manifest});
    EXPECT_EQ(republished.output, QStringLiteral("updated Data/maps.dat\n"));
    const QByteArrayList after = ReadFile(manifest).split('\n');
    // Has to stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    int changedLines = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        changedLines += after[i] != before[i] ? 1 : 0;
    EXPECT_EQ(changedLines, 1);
    // The manifest's route is not set again, so this relies on the server giving out the file's
    // present content.
    const ProgramRun outdated = Sync({QStringLiteral("check"), QStringLiteral("My Tool")});
    // Exit code 100 tells "files are out of date" apart from success and from a failure. The list
    // shows the bare file name, where varnix-publish prints the path below the release.
    EXPECT_EQ(outdated.exitCode, 100);
    EXPECT_EQ(outdated.output, QStringLiteral("maps.dat\n"));

    // Still in step here, so the three differences below come only from the three edits that
    // follow.
    EXPECT_EQ(Publish({QStringLiteral("verify"), release, manifest}).exitCode, 0);
    WriteFile(release + QStringLiteral("/Data/maps.dat"), "maps 3");
    WriteFile(release + QStringLiteral("/Data/new.dat"), "new");
    QFile::remove(release + QStringLiteral("/Scripts/route planner.lua"));
    const ProgramRun differs = Publish({QStringLiteral("verify"), release, manifest});
    EXPECT_EQ(differs.exitCode, 1);
    // One line for each kind of difference: content changed, file gone, file without an entry.
    // What the manifest lists comes first, and files it does not know come last.
    EXPECT_EQ(differs.output, QStringLiteral("differs Data/maps.dat\nmissing Scripts/route planner.lua\n"
                                             "no entry Data/new.dat\n"));
}

TEST_F(PublishRoundTrip, TheBotManifestAndTheSupplementAreReadBackByTheUpdater)
{
    const QString botRelease = releases.filePath(QStringLiteral("bot"));
    const QString supplementRelease = releases.filePath(QStringLiteral("quorvatin"));
    // The first folder below each release is the language. The two items.db files differ in
    // content, so the test can tell which language was installed.
    WriteFile(botRelease + QStringLiteral("/en/Quorvatin.exe"), "main program en");
    WriteFile(botRelease + QStringLiteral("/en/Data/items.db"), "items");
    WriteFile(botRelease + QStringLiteral("/ru/Data/items.db"), "predmety");
    WriteFile(supplementRelease + QStringLiteral("/en/Quorvatin.exe"), "main program en");
    WriteFile(supplementRelease + QStringLiteral("/ru/Quorvatin.exe"), "main program ru");
    // This manifest lies inside the release it describes. It must not list itself, and ServeFolder
    // later serves it together with the files.
    const QString botManifest = botRelease + QStringLiteral("/updater.xml");
    const QString supplement = site.filePath(QStringLiteral("quorvatinUpdater.xml"));
    const ProgramRun bots = Publish({QStringLiteral("bot"), botRelease, botManifest});
    ASSERT_EQ(bots.exitCode, 0) << bots.errors.toStdString();
    // Three files, three lines: the path keeps its language folder, and updater.xml is not among
    // them.
    EXPECT_EQ(bots.output,
              QStringLiteral("added en/Data/items.db\nadded en/Quorvatin.exe\nadded ru/Data/items.db\n"));
    const ProgramRun editions = Publish({QStringLiteral("supplement"), QStringLiteral("--url-prefix"),
                                         QStringLiteral("/quorvatin/"), supplementRelease, supplement});
    ASSERT_EQ(editions.exitCode, 0) << editions.errors.toStdString();
    // The language folder has become an attribute: en/Quorvatin.exe is saved as Quorvatin.exe for
    // the language en.
    EXPECT_TRUE(ReadFile(supplement).contains("<Edition language=\"en\" save=\"Quorvatin.exe\" hash=\""))
        << ReadFile(supplement).toStdString();

    // A catalogue without products, so what is installed can come only from the bot manifest and
    // the supplement.
    catalogue.Serve("/updater.xml", test::Route::Ok("<Catalogue><Products/></Catalogue>"));
    catalogue.Serve("/quorvatinUpdater.xml", test::Route::File(supplement));
    ServeFolder(catalogue, supplementRelease, QStringLiteral("/quorvatin/"));
    // Serves the files and, as /update/zoz/updater.xml, the manifest that lies among them.
    ServeFolder(bot, botRelease, QStringLiteral("/update/zoz/"));
    const QString product = QStringLiteral("Quorvatin(en)");
    const ProgramRun update = Sync({QStringLiteral("update"), product});
    EXPECT_EQ(update.exitCode, 0) << update.errors.toStdString();
    // The language folder is dropped on saving, and "items" rather than "predmety" shows that the
    // English file was taken.
    EXPECT_EQ(ReadFile(program.filePath(QStringLiteral("Data/items.db"))), "items");
    EXPECT_EQ(ReadFile(program.filePath(QStringLiteral("Quorvatin.exe"))), "main program en");
    EXPECT_EQ(Sync({QStringLiteral("check"), product}).exitCode, 0);

    EXPECT_EQ(Publish({QStringLiteral("verify"), botRelease, botManifest}).exitCode, 0);
    EXPECT_EQ(Publish({QStringLiteral("verify"), supplementRelease, supplement}).exitCode, 0);
    // Published again unchanged, neither changes.
    const QByteArray botText = ReadFile(botManifest);
    // By now updater.xml exists in the release folder, so this run also shows that an existing
    // manifest is not picked up as a file of the release.
    EXPECT_EQ(Publish({QStringLiteral("bot"), botRelease, botManifest}).output, QString());
    EXPECT_EQ(ReadFile(botManifest), botText);
}
// A release published with a chunk store: an update of a file that changed
// a little fetches only its changed chunks, publishing again writes nothing,
// and pruning leaves only what the manifest names.
TEST_F(PublishRoundTrip, AChunkStoreBringsOnlyWhatChangedAndIsPrunedWithTheManifest)
{
    const QString release = releases.filePath(QStringLiteral("catalogue"));
    const QString manifest = site.filePath(QStringLiteral("updater.xml"));
    const QString store = site.filePath(QStringLiteral("chunks"));
    QByteArray data;
    for (int line = 0; data.size() < 400000; ++line)
        data +=
            "item " + QByteArray::number(line * 7919 % 100003) + " weight " + QByteArray::number(line) + '\n';
    WriteFile(release + QStringLiteral("/Data/items.db"), data);
    WriteFile(release + QStringLiteral("/Scripts/run.lua"), "-- run");
    const QStringList publishArguments{QStringLiteral("--product"),
                                       QStringLiteral("My Tool"),
                                       QStringLiteral("--url-prefix"),
                                       QStringLiteral("/files/"),
                                       QStringLiteral("--chunks"),
                                       store,
                                       release,
                                       manifest};
    // Publishes, then serves the manifest and the store again, because new chunk and index files
    // need routes of their own. Extra options go in front, which leaves the release and the
    // manifest as the last two arguments.
    const auto publishAndServe = [&](const QStringList &extra = {}) {
        const ProgramRun run = Publish(extra + publishArguments);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        catalogue.Serve("/updater.xml", test::Route::File(manifest));
        ServeFolder(catalogue, store, QStringLiteral("/chunks/"));
        return run.output;
    };
    // One index for each of the two files. The number of chunks is left open, as it depends on how
    // the data is cut.
    EXPECT_TRUE(publishAndServe().contains(QStringLiteral("2 new index(es)")));
    EXPECT_TRUE(ReadFile(manifest).contains("chunkIndex=\"/chunks/indexes/"))
        << ReadFile(manifest).toStdString();
    // Whole files are on offer too, so the later check that none was requested means something.
    ServeFolder(catalogue, release, QStringLiteral("/files/"));
    bot.Serve("/update/zoz/updater.xml", test::Route::Ok("<QuorvatinUpdate/>"));
    const QStringList update{QStringLiteral("update"), QStringLiteral("My Tool"), QStringLiteral("--json")};
    ASSERT_EQ(Sync(update).exitCode, 0);
    EXPECT_EQ(ReadFile(program.filePath(QStringLiteral("Data/items.db"))), data);

    // Five bytes give way to seven, so everything behind them moves by two. Comparing blocks at
    // fixed offsets would reuse only about the first 200,000 bytes, too few for the bound checked
    // below.
    data.replace(200000, 5, "CHANGED");
    WriteFile(release + QStringLiteral("/Data/items.db"), data);
    // Only items.db changed; the index of run.lua is still good.
    EXPECT_TRUE(publishAndServe().contains(QStringLiteral("1 new index(es)")));
    const QByteArray published = ReadFile(manifest);
    // Lists the store while it still holds the old and the new version of items.db, to compare
    // with what pruning leaves.
    QStringList storeFiles;
    QDirIterator files(store, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        storeFiles << files.next();
    EXPECT_TRUE(publishAndServe().contains(QStringLiteral("0 new chunk(s), 0 KB, 0 new index(es)")));
    EXPECT_EQ(ReadFile(manifest), published);

    // Marks where the second update's requests begin; the first update's requests are not judged.
    const auto before = catalogue.Requests().size();
    const ProgramRun changed = Sync(update);
    ASSERT_EQ(changed.exitCode, 0) << changed.errors.toStdString();
    EXPECT_EQ(ReadFile(program.filePath(QStringLiteral("Data/items.db"))), data);
    // A copy of its own, so that both iterators of the loop come from the same list.
    const auto requests = catalogue.Requests();
    // A path below /files/ would mean that a whole file was downloaded instead of chunks.
    for (auto request = requests.begin() + qsizetype(before); request != requests.end(); ++request)
        EXPECT_FALSE(request->path.startsWith("/files/")) << request->path.toStdString();
    // The summary is the last line of the output. Without trimming, the final newline would make
    // the last part empty.
    const QJsonObject summary =
        QJsonDocument::fromJson(changed.output.trimmed().split(u'\n').last().toUtf8()).object();
    // Of about 400,000 bytes most must come from the old file. A missing field reads as 0, which
    // fails here although it would pass the upper bound on the next line.
    EXPECT_GT(summary[QStringLiteral("bytes_reused")].toInteger(), 300000);
    EXPECT_LT(summary[QStringLiteral("bytes_fetched")].toInteger(), 40000);

    QFile::remove(release + QStringLiteral("/Scripts/run.lua"));
    // Three indexes were made in all: two at first and one for the changed items.db. The one of
    // the removed run.lua and the outdated one of items.db go, which leaves one.
    EXPECT_TRUE(publishAndServe({QStringLiteral("--prune")}).contains(QStringLiteral("2 index(es) pruned")));
    QStringList left;
    QDirIterator kept(store, QDir::Files, QDirIterator::Subdirectories);
    while (kept.hasNext())
        left << QDir(store).relativeFilePath(kept.next());
    // The one index left, with its groups.
    EXPECT_EQ(left.filter(QStringLiteral(".cidx")).size(), 1) << left.join(u' ').toStdString();
    EXPECT_EQ(left.filter(QStringLiteral(".cidg")).size(), 1) << left.join(u' ').toStdString();
    EXPECT_LT(left.size(), storeFiles.size());
}
} // namespace
