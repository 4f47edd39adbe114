// Network faults met through the real window: whatever a server does, the
// user gets a clear message, no file is left half-written, nothing is
// written outside the program folder, and the window works afterwards.
#include "manifest/ServerDocuments.h"
#include "platform/HttpGet.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"
#include "transfer/ParallelDownloads.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>

using namespace varnix;
using namespace varnix::test;
using namespace std::chrono_literals;

namespace {
const QString Harvest = QStringLiteral("Harvest");
const QByteArray FilePath = "/files/b";
const QByteArray OldB = "old b";
const QByteArray NewB = QByteArray(300000, 'n'); // large enough to break off in the middle
const QByteArray HtmlPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Not found</title></head>"
    "<body><h1>Sorry, this page is gone</h1></body></html>";

QByteArray Manifest()
{
    return R"(<Catalogue><Products><Product language="en" name="Harvest" info="Harvest info">
        <File save="Scripts/a.lua" hash=")" +
           HashTextOf("a") + R"(" url="/files/a"/>
        <File save="Scripts/b.lua" hash=")" +
           HashTextOf(NewB) + R"(" url="/files/b"/>
      </Product></Products></Catalogue>)";
}

// The fault meets the check's manifest fetch, or the download of b.lua.
enum class Where { Manifest, File };
enum class Down { None, Catalogue, Bot, Both };

struct FaultRow {
    const char *name;
    Where where;
    // What the faulted path serves instead of `good`; none: hosts are down.
    Route (*fault)(const QByteArray &good) = nullptr;
    Down down = Down::None;
    QString box{};                // the one message box shown; empty: none
    const char *status = nullptr; // the status line afterwards; none: the usual one for `where`
    QByteArray bAfter = OldB;     // b.lua afterwards
    int requests = 1;             // requests for the faulted path
};

// A file's transient failure is tried again until its tries are spent; the
// manifest's fails at once.
constexpr int AllTries = 1 + BatchRetries;

void PrintTo(const FaultRow &row, std::ostream *out) { *out << row.name; }

QString FileFailed(const QString &error) { return QStringLiteral("b.lua: ") + error + u'\n'; }

const QString Aborted =
    QStringLiteral("System Error.  Code: 12030.\nThe connection with the server was terminated abnormally");
const QString TimedOut = QStringLiteral("System Error.  Code: 12002.\nThe operation timed out");
const QString RedirectFailed =
    QStringLiteral("System Error.  Code: 12156.\nThe redirection failed because either "
                   "the scheme changed or all attempts made to redirect failed");

Route CutShort(const QByteArray &good) { return Route::CutShort(good, good.size() / 2); }
// The connection ends before the chunk that ends the body.
Route ChunkedCutShort(const QByteArray &good)
{
    Route route = Route::Chunked(good);
    route.cutAfter = good.size() / 2;
    return route;
}
Route Reset(const QByteArray &good) { return Route::ResetMidBody(good, good.size() / 2); }
Route Stall(const QByteArray &) { return Route::Stall(); }
// One byte, then nothing for longer than the receive time-out.
Route Drip(const QByteArray &good) { return Route::Drip(good, 1, 2500); }
// Slower in all than the receive time-out, but never silent that long.
Route SlowButSteady(const QByteArray &good) { return Route::Drip(good, good.size() / 5 + 1, 400); }
Route HugeWithoutLength(const QByteArray &) { return Route::NoLength(QByteArray(65 * 1024 * 1024, ' ')); }
Route FiveGigabytes(const QByteArray &good) { return Route::Announcing(5LL << 30, good); }
Route HtmlInstead(const QByteArray &) { return Route::Ok(HtmlPage); }
Route ManifestLoop(const QByteArray &) { return Route::Redirect(CatalogueManifestPath.toUtf8()); }
Route FileLoop(const QByteArray &) { return Route::Redirect(FilePath); }
Route NotHttp(const QByteArray &) { return Route::NotHttp("SSH-2.0-Server\r\nProtocol mismatch.\r\n"); }
Route EmptyLocation(const QByteArray &) { return Route::Redirect("", 301); }
Route ToHttps(const QByteArray &) { return Route::Redirect("https://127.0.0.1/updater.xml"); }
Route ToLocalFile(const QByteArray &) { return Route::Redirect("file:///etc/passwd"); }
template <int Code> Route Status(const QByteArray &) { return Route::Status(Code, "<html>error</html>"); }

const FaultRow Rows[] = {
    {"CutShortManifest", Where::Manifest, CutShort},
    {"CutShortFile", Where::File, CutShort, Down::None, FileFailed(QStringLiteral("Incomplete download")),
     nullptr, OldB, AllTries},
    {"ChunkedCutShortManifest", Where::Manifest, ChunkedCutShort},
    {"ChunkedCutShortFile", Where::File, ChunkedCutShort, Down::None, FileFailed(Aborted), nullptr, OldB,
     AllTries},
    {"ResetManifest", Where::Manifest, Reset},
    {"ResetFile", Where::File, Reset, Down::None, FileFailed(Aborted), nullptr, OldB, AllTries},
    {"StallManifest", Where::Manifest, Stall},
    {"StallFile", Where::File, Stall, Down::None, FileFailed(TimedOut), nullptr, OldB, AllTries},
    {"DripManifest", Where::Manifest, Drip},
    {"DripFile", Where::File, Drip, Down::None, FileFailed(TimedOut), nullptr, OldB, AllTries},
    {"SlowButSteadyManifest", Where::Manifest, SlowButSteady, Down::None, {}, "Status: update is available"},
    {"HugeManifestWithoutLength", Where::Manifest, HugeWithoutLength},
    {"FiveGigabytesAnnouncedManifest", Where::Manifest, FiveGigabytes},
    // A file without a size in its manifest is taken up to 4 GiB only.
    {"FiveGigabytesAnnouncedFile", Where::File, FiveGigabytes, Down::None,
     FileFailed(QStringLiteral("The server's answer is larger than 4096 MiB."))},
    {"RedirectLoopManifest", Where::Manifest, ManifestLoop, Down::None, {}, nullptr, OldB, MaxRedirects + 1},
    {"RedirectLoopFile", Where::File, FileLoop, Down::None, FileFailed(RedirectFailed), nullptr, OldB,
     MaxRedirects + 1},
    {"RedirectToHttpsManifest", Where::Manifest, ToHttps},
    {"RedirectToHttpsFile", Where::File, ToHttps, Down::None, FileFailed(RedirectFailed)},
    {"RedirectToLocalFile", Where::File, ToLocalFile, Down::None, FileFailed(RedirectFailed)},
    {"NotHttpManifest", Where::Manifest, NotHttp},
    {"NotHttpFile", Where::File, NotHttp, Down::None,
     FileFailed(QStringLiteral("System Error.  Code: 12152.\nThe server response could not be parsed"))},
    // Nothing tells an error page from a file; its checksum lists it again.
    {"HtmlPageInsteadOfFile",
     Where::File,
     HtmlInstead,
     Down::None,
     {},
     "Status: update is available",
     HtmlPage},
    {"HtmlPageInsteadOfManifest", Where::Manifest, HtmlInstead, Down::None,
     QStringLiteral("XML parse error: Start-end tags mismatch at line 2, column 61"),
     "Status: checking files"},
    {"Status301WithoutLocationManifest", Where::Manifest, Status<301>},
    {"Status503Manifest", Where::Manifest, Status<503>},
    {"Status301WithEmptyLocationFile", Where::File, EmptyLocation, Down::None,
     FileFailed(QStringLiteral("HTTP 301"))},
    {"Status301WithoutLocationFile", Where::File, Status<301>, Down::None,
     FileFailed(QStringLiteral("HTTP 301"))},
    {"Status403File", Where::File, Status<403>, Down::None, FileFailed(QStringLiteral("HTTP 403"))},
    {"Status404File", Where::File, Status<404>, Down::None, FileFailed(QStringLiteral("HTTP 404"))},
    {"Status429File", Where::File, Status<429>, Down::None, FileFailed(QStringLiteral("HTTP 429")), nullptr,
     OldB, AllTries},
    {"Status500File", Where::File, Status<500>, Down::None, FileFailed(QStringLiteral("HTTP 500")), nullptr,
     OldB, AllTries},
    {"Status503File", Where::File, Status<503>, Down::None, FileFailed(QStringLiteral("HTTP 503")), nullptr,
     OldB, AllTries},
    {"BothHostsDownCheck", Where::Manifest, nullptr, Down::Both, {}, nullptr, OldB, 0},
    {"BothHostsDownDownload",
     Where::File,
     nullptr,
     Down::Both,
     {},
     "Status: error while checking for updates",
     OldB,
     0},
    {"CatalogueHostDownCheck", Where::Manifest, nullptr, Down::Catalogue, {}, nullptr, OldB, 0},
    {"CatalogueHostDownDownload",
     Where::File,
     nullptr,
     Down::Catalogue,
     {},
     "Status: error while checking for updates",
     OldB,
     0},
    // The catalogue's products do not need the bot's host.
    {"BotHostDownCheck", Where::Manifest, nullptr, Down::Bot, {}, "Status: update is available"},
    {"BotHostDownDownload", Where::File, nullptr, Down::Bot, {}, "Status: update is not required", NewB},
};

// Every file below a folder, by relative path, with its content.
std::map<QString, QByteArray> FilesBelow(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        QFile file(walk.next());
        const QString relative = QDir(folder).relativeFilePath(file.fileName());
        // The memory of checked files follows what each check finds.
        if (relative.startsWith(QStringLiteral("Settings/verifiedFiles-")))
            continue;
        files[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
    }
    return files;
}

QStringList TickedRows(const TmainForm &form)
{
    QStringList rows;
    for (int i = 0; i < Controls(form).memFiles->count(); ++i)
        if (Controls(form).memFiles->item(i)->checkState() == Qt::Checked)
            rows << Controls(form).memFiles->item(i)->text();
    return rows;
}

// Harvest on the catalogue host: a.lua is current, b.lua is out of date.
// The window has checked it once, so b.lua is listed and ticked. The
// user's temporary folder is a folder of its own that must stay empty.
class FaultSuite : public ::testing::TestWithParam<FaultRow> {
protected:
    void SetUp() override
    {
        servers.program.timeouts = {1000ms, 1000ms};
        FSavedTemp = qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
        qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
        servers.program.WriteFile(QStringLiteral("Scripts/a.lua"), "a");
        servers.program.WriteFile(QStringLiteral("Scripts/b.lua"), OldB);
        servers.ServeBotManifest("<Bot/>");
        ServeGood();
        form = servers.Open();
        Choose(*form, Controls(*form).cbSelectProduct->findText(Harvest));
        ASSERT_EQ(TickedRows(*form), QStringList{QStringLiteral("b.lua")});
        servers.program.boxes.onShow = [this](const TMessageBoxRequest &) {
            statusAtBox = Controls(*form).lblStatus->text();
            markAtBox = form->Products().View().FileProgress(QStringLiteral("b.lua")).value_or(QString());
        };
    }
    void TearDown() override
    {
        form.reset();
        FSavedTemp ? qputenv("TMPDIR", *FSavedTemp) : qunsetenv("TMPDIR");
    }

    void ServeGood()
    {
        servers.ServeCatalogue(Manifest());
        servers.catalogue.Serve("/files/a", Route::Ok("a"));
        servers.catalogue.Serve(FilePath, Route::Ok(NewB));
    }
    void SetHostsDown(Down down)
    {
        servers.catalogue.SetDown(down == Down::Catalogue || down == Down::Both);
        servers.bot.SetDown(down == Down::Bot || down == Down::Both);
    }
    int RequestsFor(const QByteArray &path) const
    {
        const auto requests = servers.catalogue.Requests();
        return static_cast<int>(
            std::count_if(requests.begin(), requests.end(),
                          [&](const RecordedRequest &request) { return request.path == path; }));
    }
    bool TemporaryFolderEmpty() const
    {
        return QDir(FTemp.path())
            .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    ProductServers servers;
    std::unique_ptr<TmainForm> form;
    QString statusAtBox;
    QString markAtBox;

private:
    QTemporaryDir FTemp;
    std::optional<QByteArray> FSavedTemp;
};

TEST_P(FaultSuite, EndsWithAClearMessageAndNothingLost)
{
    const FaultRow &row = GetParam();
    const bool atManifest = row.where == Where::Manifest;
    const QByteArray faultedPath = atManifest ? CatalogueManifestPath.toUtf8() : FilePath;
    if (row.fault)
        servers.catalogue.Serve(faultedPath, row.fault(atManifest ? Manifest() : NewB));
    SetHostsDown(row.down);
    auto expectedFiles = FilesBelow(servers.program.Folder());
    const int requestsBefore = RequestsFor(faultedPath);

    QTest::mouseClick(atManifest ? Controls(*form).btnCheck : Controls(*form).btnLoad, Qt::LeftButton);

    const QString status = Text(row.status   ? row.status
                                : atManifest ? "Status: error while checking for updates"
                                             : "Status: update is available");
    EXPECT_EQ(Controls(*form).lblStatus->text(), status);
    const auto &boxes = servers.program.boxes.shown;
    ASSERT_EQ(boxes.size(), row.box.isEmpty() ? 0u : 1u);
    if (!row.box.isEmpty()) {
        EXPECT_EQ(boxes.front().text, row.box);
        if (!atManifest) {
            EXPECT_EQ(statusAtBox, Text("Some downloads failed. Failed files remain selected."));
            EXPECT_EQ(markAtBox, Text("Failed - retry"));
        }
    }
    EXPECT_EQ(RequestsFor(faultedPath) - requestsBefore, row.requests);
    // A file still out of date stays listed and ticked; only what arrived
    // whole has replaced the old file, and nothing lies beside it.
    const bool listed = status == Text("Status: update is available");
    EXPECT_EQ(TickedRows(*form), listed ? QStringList{QStringLiteral("b.lua")} : QStringList());
    expectedFiles[QStringLiteral("Scripts/b.lua")] = row.bAfter;
    EXPECT_EQ(FilesBelow(servers.program.Folder()), expectedFiles);
    EXPECT_TRUE(TemporaryFolderEmpty());
    EXPECT_TRUE(CommandsEnabled(*form));
    EXPECT_EQ(Controls(*form).btnLoad->isEnabled(), listed);

    // The servers recover, and the window checks and downloads as before.
    ServeGood();
    SetHostsDown(Down::None);
    QTest::mouseClick(Controls(*form).btnCheck, Qt::LeftButton);
    if (Controls(*form).btnLoad->isEnabled())
        QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/b.lua")), NewB);
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/a.lua")), "a");
    EXPECT_EQ(boxes.size(), row.box.isEmpty() ? 0u : 1u);
    EXPECT_TRUE(TemporaryFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSuite, ::testing::ValuesIn(Rows),
                         [](const auto &row) { return std::string(row.param.name); });
} // namespace
