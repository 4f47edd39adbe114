/*
 * Runs varnix-sync against the fixture's catalogue and bot hosts and checks what a calling script
 * can rely on: exit code, output, errors and the files on disk. Results go to the output, as plain
 * lines or as JSON with --json, while progress, notices and failure texts go to the errors, so the
 * two are compared apart. Exit code 0 stands for success, 100 for a check that found files to
 * update, 1 for a failure and 2 for an unknown product. Harvest starts with an old b.lua, no c.lua
 * and an ignored d.lua.
 */
#include "SyncProducts.h"
#include "support/ClosedPort.h"

#include <QFile>
#include <QJsonArray>
#include <algorithm>

using namespace varnix;
using namespace varnix::test;

namespace {
// The JSON lines of files, by file name; the summary comes last.
std::map<QString, QJsonObject> FileLines(const std::vector<QJsonObject> &lines)
{
    std::map<QString, QJsonObject> files;
    // Written as i + 1 < size() because size() - 1 would wrap around to a huge number for an empty
    // list. If a name occurs twice, the later line wins.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        files[lines[i][QStringLiteral("file")].toString()] = lines[i];
    return files;
}

// A value that is not an array gives an empty list, since toArray() then returns an empty array.
QStringList Strings(const QJsonValue &array)
{
    QStringList strings;
    for (const QJsonValue &value : array.toArray())
        strings << value.toString();
    return strings;
}
} // namespace

TEST_F(SyncProducts, ProductsAreListedAsTheSelectorShowsThem)
{
    const SyncResult plain = sync.Run({QStringLiteral("products")});
    EXPECT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    EXPECT_EQ(plain.output, QStringLiteral("Quorvatin(en)\nHarvest\nMarket\n"));

    const SyncResult json = sync.Run({QStringLiteral("products"), QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, 0);
    const auto lines = json.JsonLines();
    // Three products and the summary make four lines.
    ASSERT_EQ(lines.size(), 4u) << json.output.toStdString();
    // Comparing whole objects also fails on a key too many, so these tests fix the exact set of
    // keys a script sees.
    EXPECT_EQ(lines[0], (QJsonObject{{QStringLiteral("product"), QStringLiteral("Quorvatin(en)")},
                                     {QStringLiteral("kind"), QStringLiteral("bot")}}));
    EXPECT_EQ(lines[2], (QJsonObject{{QStringLiteral("product"), QStringLiteral("Market")},
                                     {QStringLiteral("kind"), QStringLiteral("catalogue")}}));
    EXPECT_TRUE(lines[3][QStringLiteral("summary")].toBool());
    EXPECT_EQ(lines[3][QStringLiteral("products")].toInt(), 3);
    EXPECT_EQ(lines[3][QStringLiteral("outcome")].toString(), QStringLiteral("listed"));
    EXPECT_EQ(lines[3][QStringLiteral("exitCode")].toInt(), 0);
}

TEST_F(SyncProducts, CheckListsTheFilesToUpdateAndAnswersByItsExitCode)
{
    struct Case {
        const char *name;
        QStringList arguments;
        int exitCode;
        QString output;
    };
    const Case cases[] = {
        {"the ignored file is left out",
         {QStringLiteral("check"), QStringLiteral("Harvest")},
         100,
         QStringLiteral("b.lua\nc.lua\n")},
        {"--all counts it",
         {QStringLiteral("check"), QStringLiteral("Harvest"), QStringLiteral("--all")},
         100,
         QStringLiteral("b.lua\nc.lua\nd.lua\n")},
        {"a current product", {QStringLiteral("check"), QStringLiteral("Market")}, 0, QString()},
        {"the bot",
         {QStringLiteral("check"), QStringLiteral("Quorvatin(en)")},
         100,
         QStringLiteral("Quorvatin.exe\ns.lua\n")},
    };
    // The cases share one folder and can run in any order, because a check leaves the product's
    // files as they are; the lines after the loop confirm this.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SyncResult result = sync.Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errors.toStdString();
        EXPECT_EQ(result.output, c.output);
    }
    EXPECT_EQ(Read("Scripts/b.lua"), "old b") << "a check changes nothing";
    EXPECT_FALSE(Exists("Scripts/c.lua"));

    const auto lines =
        sync.Run({QStringLiteral("check"), QStringLiteral("Harvest"), QStringLiteral("--json")}).JsonLines();
    ASSERT_EQ(lines.size(), 3u);
    // The size is given as null rather than left out, so a reader of the JSON finds the same keys
    // in a check's line whether or not the size is known.
    EXPECT_EQ(lines[1], (QJsonObject{{QStringLiteral("product"), QStringLiteral("Harvest")},
                                     {QStringLiteral("file"), QStringLiteral("c.lua")},
                                     {QStringLiteral("bytes"), QJsonValue::Null},
                                     {QStringLiteral("outcome"), QStringLiteral("outdated")}}));
    EXPECT_EQ(lines[2][QStringLiteral("outcome")].toString(), QStringLiteral("outdated"));
    // Counts b.lua and c.lua; the ignored d.lua is in neither the lines nor the sum, as --all was
    // not given.
    EXPECT_EQ(lines[2][QStringLiteral("files")].toInt(), 2);
    EXPECT_EQ(lines[2][QStringLiteral("exitCode")].toInt(), 100);
}

TEST_F(SyncProducts, UpdateDownloadsWhatTheCheckListsAndChecksAgain)
{
    const SyncResult result = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QStringList lines = result.output.split(u'\n', Qt::SkipEmptyParts);
    // Downloads may finish in either order, so the lines are sorted before they are compared.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("downloaded b.lua (0 KB)"),
                                  QStringLiteral("downloaded c.lua (0 KB)")}));
    // Only the end is compared, since other text, such as the number of files to download, comes
    // before it. The 5 bytes of "new b" and the 1 byte of "c" are shown as 0 KB.
    EXPECT_TRUE(
        result.errors.endsWith(QStringLiteral("Harvest is up to date: 2 file(s) downloaded, 0 KB.\n")))
        << result.errors.toStdString();
    EXPECT_EQ(Read("Scripts/b.lua"), "new b");
    EXPECT_EQ(Read("Scripts/c.lua"), "c");
    EXPECT_FALSE(Exists("Scripts/d.lua")) << "an ignored file stays as it is";
    EXPECT_TRUE(PartFilesBelow(servers.program.Folder()).isEmpty());

    // The second run finds nothing to do, which shows that the files the first one wrote satisfy
    // the check that listed them.
    const SyncResult again = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.output, QString());
    EXPECT_TRUE(again.errors.endsWith(QStringLiteral("Harvest is up to date.\n")))
        << again.errors.toStdString();
}

TEST_F(SyncProducts, UpdateInJsonNamesEveryFileWithItsBytesAndSumsUp)
{
    const SyncResult result = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest"),
                                        QStringLiteral("--all"), QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const auto lines = result.JsonLines();
    ASSERT_EQ(lines.size(), 4u) << result.output.toStdString();
    const auto files = FileLines(lines);
    // The sizes are those of the served contents: "new b" has 5 bytes, "c" and "d" have 1. The
    // folder had nothing to reuse for them, so all bytes count as fetched and none as reused.
    for (const auto &[name, bytes] : {std::pair{"b.lua", 5}, std::pair{"c.lua", 1}, std::pair{"d.lua", 1}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.at(QString::fromUtf8(name)),
                  (QJsonObject{{QStringLiteral("product"), QStringLiteral("Harvest")},
                               {QStringLiteral("file"), QString::fromUtf8(name)},
                               {QStringLiteral("bytes"), bytes},
                               {QStringLiteral("bytes_fetched"), bytes},
                               {QStringLiteral("bytes_reused"), 0},
                               {QStringLiteral("outcome"), QStringLiteral("downloaded")}}));
    }
    const QJsonObject summary = lines.back();
    EXPECT_EQ(summary[QStringLiteral("command")].toString(), QStringLiteral("update"));
    EXPECT_EQ(summary[QStringLiteral("outcome")].toString(), QStringLiteral("current"));
    EXPECT_EQ(summary[QStringLiteral("downloaded")].toInt(), 3);
    // 5 + 1 + 1 = 7 bytes over the three files, with d.lua included because of --all.
    EXPECT_EQ(summary[QStringLiteral("bytes")].toInt(), 7);
    EXPECT_TRUE(Strings(summary[QStringLiteral("failed")]).isEmpty());
    EXPECT_TRUE(Strings(summary[QStringLiteral("remaining")]).isEmpty());
    EXPECT_EQ(Read("Scripts/d.lua"), "d");
}

TEST_F(SyncProducts, UpdateOfTheBotTakesItsMainProgramFromTheSupplement)
{
    const SyncResult result = sync.Run({QStringLiteral("update"), QStringLiteral("Quorvatin(en)")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The content tells which source was used: this is the edition named by the supplement, the
    // manifest that the catalogue host serves beside its own.
    EXPECT_EQ(Read("Quorvatin.exe"), "edition en");
    EXPECT_EQ(Read("Scripts/s.lua"), "s");
}

TEST_F(SyncProducts, AnUnknownProductIsRefusedWithTheKnownOnes)
{
    // Product names must match exactly: a different case, a trailing space and a word not in the
    // list are all refused. The message puts the name in quotes, so the space can be seen.
    for (const QString &name :
         {QStringLiteral("harvest"), QStringLiteral("Harvest "), QStringLiteral("Colheita")}) {
        SCOPED_TRACE(name.toStdString());
        const SyncResult result = sync.Run({QStringLiteral("update"), name});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.output, QString());
        EXPECT_EQ(result.errors, QStringLiteral("Unknown product \"%1\". The products are:\n"
                                                "  Quorvatin(en)\n  Harvest\n  Market\n")
                                     .arg(name));
    }
    // The refusal comes before any download, so the outdated b.lua is untouched.
    EXPECT_EQ(Read("Scripts/b.lua"), "old b");
}

TEST_F(SyncProducts, AServerThatIsDownFailsWithTheWindowsStatusTextAndTheHostAndReason)
{
    const QString down =
        QStringLiteral("Status: error while checking for updates (System Error.  Code: 12029.\n"
                       "A connection with the server could not be established)\n");
    struct Case {
        const char *name;
        bool catalogueUp;
        bool botUp;
        QStringList arguments;
        QString output;
        QString place;
    };
    const QString refused = QStringLiteral("cannot reach %1 host %2: Connection refused\n");
    // Each case switches off one host and expects the place line to name that host by its role.
    // Its address is the closed port's, where a connection is refused at once.
    const Case cases[] = {
        {"catalogue down: the bot is still listed",
         false,
         true,
         {QStringLiteral("products")},
         QStringLiteral("Quorvatin(en)\n"),
         refused.arg(QStringLiteral("catalogue"), ClosedHost())},
        {"catalogue down: its product is not unknown",
         false,
         true,
         {QStringLiteral("check"), QStringLiteral("Harvest")},
         QString(),
         refused.arg(QStringLiteral("catalogue"), ClosedHost())},
        {"bot host down: nothing is listed",
         true,
         false,
         {QStringLiteral("products")},
         QString(),
         refused.arg(QStringLiteral("bot"), ClosedHost())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sync.catalogueUp = c.catalogueUp;
        sync.botUp = c.botUp;
        const SyncResult result = sync.Run(c.arguments);
        // The code is 1, not 2, also for Harvest: while the catalogue cannot be read, nobody can
        // say whether the product exists, so this counts as a failed transfer.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, c.output);
        // The whole text is compared: the status sentence, then one line for the place, and no
        // list of known products.
        EXPECT_EQ(result.errors, down + c.place);
    }
}

// A command is one operation: it fetches each manifest it needs once, and
// its check, its download and the check after all read that copy. The
// bot's manifest is needed only for the bot.
TEST_F(SyncProducts, UpdateFetchesEachManifestItNeedsOnce)
{
    // With the updater beside it, the catalogue is read for a newer build too.
    servers.program.WriteFile(QStringLiteral("varnix-updater"), "running build");
    const auto requestsFor = [](const LoopbackHttpServer &server, const QByteArray &path) {
        // Kept in a local variable so that begin() and end() belong to the same list.
        const auto requests = server.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [&path](const RecordedRequest &request) { return request.path == path; });
    };
    struct Case {
        const char *name;
        QString product;
        bool botUp;
        long catalogue;
        long bot;
        long supplement;
    };
    // The numbers are requests for the catalogue, the bot's manifest and the supplement, in that
    // order. A catalogue product needs only the first; the bot needs one of each.
    const Case cases[] = {
        {"a catalogue product", QStringLiteral("Harvest"), true, 1, 0, 0},
        {"the bot", QStringLiteral("Quorvatin(en)"), true, 1, 1, 1},
        {"a catalogue product while the bot's host is down", QStringLiteral("Market"), false, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The servers record requests across all cases, so each case compares the count after its
        // run with the count before.
        const long catalogueBefore = requestsFor(servers.catalogue, "/updater.xml");
        const long botBefore = requestsFor(servers.bot, "/update/zoz/updater.xml");
        const long supplementBefore = requestsFor(servers.catalogue, "/quorvatinUpdater.xml");
        sync.botUp = c.botUp;
        const SyncResult result = sync.Run({QStringLiteral("update"), c.product});
        EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
        EXPECT_EQ(requestsFor(servers.catalogue, "/updater.xml") - catalogueBefore, c.catalogue);
        EXPECT_EQ(requestsFor(servers.bot, "/update/zoz/updater.xml") - botBefore, c.bot);
        EXPECT_EQ(requestsFor(servers.catalogue, "/quorvatinUpdater.xml") - supplementBefore, c.supplement);
    }
    // Shows that the updates did their work, since a run that downloads nothing could also get by
    // with few requests.
    EXPECT_EQ(Read("Scripts/c.lua"), "c");
    EXPECT_EQ(Read("Quorvatin.exe"), "edition en");
}

TEST_F(SyncProducts, AFileTheServerDoesNotHaveIsNamedAndItsOldCopyStays)
{
    // Replaces the fixture's route for b.lua only; c.lua can still be fetched, so the test sees
    // one failure beside one success.
    servers.catalogue.Serve("/h/b.lua", Route::Status(404));
    const SyncResult result =
        sync.Run({QStringLiteral("update"), QStringLiteral("Harvest"), QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, 1);
    // The window's text names only the status; the terminal adds the address.
    EXPECT_EQ(result.errors, QStringLiteral("Harvest: downloading 2 file(s).\nb.lua: HTTP 404\n"
                                            "catalogue host %1 answered HTTP 404 for http://%1/h/b.lua\n"
                                            "Harvest is not up to date: b.lua\n")
                                 .arg(servers.catalogue.Host()));
    // A failed download must not touch the copy in place, and it must not stop the other file of
    // the batch or leave a partial file behind.
    EXPECT_EQ(Read("Scripts/b.lua"), "old b");
    EXPECT_EQ(Read("Scripts/c.lua"), "c");
    EXPECT_TRUE(PartFilesBelow(servers.program.Folder()).isEmpty());

    const auto lines = result.JsonLines();
    // One line for b.lua, one for c.lua and the summary.
    ASSERT_EQ(lines.size(), 3u) << result.output.toStdString();
    const QJsonObject failed = FileLines(lines).at(QStringLiteral("b.lua"));
    EXPECT_EQ(failed[QStringLiteral("outcome")].toString(), QStringLiteral("failed"));
    EXPECT_EQ(failed[QStringLiteral("error")].toString(), QStringLiteral("HTTP 404"));
    const QJsonObject summary = lines.back();
    EXPECT_EQ(summary[QStringLiteral("outcome")].toString(), QStringLiteral("outdated"));
    // The two lists agree here because the download of b.lua failed and its old copy therefore
    // still differs from the catalogue.
    EXPECT_EQ(Strings(summary[QStringLiteral("failed")]), QStringList{QStringLiteral("b.lua")});
    EXPECT_EQ(Strings(summary[QStringLiteral("remaining")]), QStringList{QStringLiteral("b.lua")});
    EXPECT_EQ(summary[QStringLiteral("exitCode")].toInt(), 1);
}

TEST_F(SyncProducts, WithoutDirTheProgramFolderIsTheOneItRunsFrom)
{
    sync.program = servers.program.PathOf(QStringLiteral("varnix-sync"));
    // QFile::copy keeps the permissions, so the copy can be run. It is placed in the program
    // folder because the folder is now to be found from where the program lies.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VARNIX_SYNC_PROGRAM), sync.program));
    // Leaves the folder out of the arguments; with it the test would pass wherever the copy was
    // placed.
    sync.namesFolder = false;
    const SyncResult result = sync.Run({QStringLiteral("update"), QStringLiteral("Harvest")});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(Read("Scripts/c.lua"), "c");
}

TEST_F(SyncProducts, ANewerUpdaterBuildIsAnnouncedInOneLineAndNothingIsReplaced)
{
    servers.program.WriteFile(QStringLiteral("varnix-updater"), "running build");
    // The first entry's hash stays "1" in all cases, while the second one follows the published
    // build. As the running build gives no notice, it is the second entry that decides.
    const auto updater = [](const QByteArray &buildContent) {
        return "<Updater><File url=\"/u/updater.exe\" hash=\"1\"/><File url=\"/u/Varnix Updater.exe\" "
               "hash=\"" +
               HashTextOf(buildContent) + "\"/></Updater>";
    };
    const QString notice =
        QStringLiteral("A newer build of Varnix Updater is published; start the updater to install it.\n");
    struct Case {
        const char *name;
        QByteArray published;
        QStringList options;
        QString errors;
    };
    // A build counts as newer when its published hash differs from that of the varnix-updater file
    // in the folder. With --quiet the notice is dropped even though the builds differ.
    const Case cases[] = {
        {"a newer build", "new build", {}, notice},
        {"the running build", "running build", {}, QString()},
        {"quiet", "new build", {QStringLiteral("--quiet")}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServeCatalogue(updater(c.published));
        const SyncResult result = sync.Run(QStringList{QStringLiteral("products")} + c.options);
        EXPECT_EQ(result.exitCode, 0);
        // The notice goes to the errors, so the product list that a script reads is the same in
        // all cases.
        EXPECT_EQ(result.output, QStringLiteral("Quorvatin(en)\nHarvest\nMarket\n"));
        EXPECT_EQ(result.errors, c.errors);
    }
    EXPECT_EQ(Read("varnix-updater"), "running build");
    EXPECT_FALSE(Exists("Settings/SelfUpdate"));
    // Comparing hashes is enough for the notice, so neither of the builds under /u/ may be
    // requested.
    for (const RecordedRequest &request : servers.catalogue.Requests())
        EXPECT_FALSE(request.path.startsWith("/u/")) << request.path.toStdString();
}
