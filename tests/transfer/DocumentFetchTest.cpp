/*
 * Drives the main window's FetchDocument against a loopback server, in document mode, which
 * returns decoded text, and in file mode, which saves to a destination. The fixture holds the
 * server, a program folder with recording services, the window and a private temporary folder.
 * Each test sets routes on the server, fetches, and then checks the result, the status line, the
 * recorded boxes and the files left behind. FetchDocument handles events while it waits, which the
 * nested fetch test relies on.
 */
#include "language/UiLanguages.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include "support/ClosedPort.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;
using test::Route;

namespace {
// Every test sees its own temporary folder, so leftovers of a fetch show
// up even while other test programs use the system's.
class PrivateTempFolder {
public:
    // FOld is filled and FFolder made before the body changes TMPDIR, so the folder itself still
    // lies in the usual temporary place.
    PrivateTempFolder() : FOld(qgetenv("TMPDIR")) { qputenv("TMPDIR", FFolder.path().toLocal8Bit()); }
    // qgetenv gives an empty value for an unset variable too, so empty is put back as unset.
    ~PrivateTempFolder() { FOld.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", FOld); }
    QStringList Entries() const
    {
        // Hidden entries count as well, or a leftover whose name starts with a dot would go
        // unseen.
        return QDir(FFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private:
    QByteArray FOld;
    QTemporaryDir FFolder;
};

// The member order matters: the window uses the program's services, so it is made after `program`
// and destroyed before it. `temp` comes last, so TMPDIR changes only once the window exists and is
// restored before the window goes.
class Fetch : public ::testing::Test {
protected:
    // Drops boxes shown while the window was being made, so that tests count only their own.
    void SetUp() override { program.boxes.shown.clear(); }

    int FetchText(const QByteArray &path, QString &text)
    {
        // The empty destination selects document mode.
        return form.Products().FetchDocument(server.Host(), QString::fromLatin1(path), {}, text);
    }
    int FetchFile(const QString &host, const QByteArray &path)
    {
        // Filled beforehand to prove that file mode empties the text, on success as well as on
        // failure.
        QString text = QStringLiteral("not cleared");
        const int result =
            form.Products().FetchDocument(host, QString::fromLatin1(path), Destination(), text);
        EXPECT_EQ(text, QString());
        return result;
    }
    // The fixture does not create the "Update" folder, so tests that save a file make it first.
    QString Destination() const { return program.PathOf(QStringLiteral("Update/new.bin")); }
    QString Status() const { return Controls(form).lblStatus->text(); }

    test::LoopbackHttpServer server;
    test::TestProgram program;
    // The window's own hosts lead nowhere, so that the product list it
    // fetches at creation leaves no requests on the test's server.
    TmainForm form{program.Services(ClosedHost(), ClosedHost())};
    PrivateTempFolder temp;
};

// The common start of the failure texts; each case adds its own detail in brackets.
const QString FetchError = Localize(QStringLiteral("Status: error while checking for updates"));
// The oversized cases use 65 * MiB = 68157440 bytes, one MiB above the 64 MiB limit named in the
// message.
constexpr qint64 MiB = 1024 * 1024;

TEST_F(Fetch, DocumentModeDecodesTheTextAndLeavesNoTemporaryFile)
{
    // The cases cover both encodings, an empty answer that is no error, and failures that return
    // no text but set the status line. The size limit is tried with and without an announced
    // length, since a check of the header alone would miss the second.
    const struct {
        const char *name;
        Route route;
        QString text;
        QString status; // empty: the status line is left as it was
    } cases[] = {
        {"UTF-8 with a byte-order mark",
         Route::Ok("\xEF\xBB\xBF<a>\xC3\xA9t\xC3\xA9</a>"),
         QStringLiteral("<a>\u00E9t\u00E9</a>"),
         {}},
        {"code page 1251",
         Route::NoLength("<a>\xCF\xF0\xE8\xE2\xE5\xF2</a>"),
         QStringLiteral("<a>\u041F\u0440\u0438\u0432\u0435\u0442</a>"),
         {}},
        {"empty document", Route::Ok({}), {}, {}},
        {"404", Route::Status(404, "<html/>"), {}, FetchError + QStringLiteral(" (HTTP 404)")},
        {"cut short",
         Route::CutShort("<updates/>", 4),
         {},
         FetchError + QStringLiteral(" (Incomplete download)")},
        {"larger than any manifest, announced",
         Route::Announcing(65 * MiB, "<a/>"),
         {},
         FetchError + QStringLiteral(" (The server's answer is larger than 64 MiB.)")},
        {"larger than any manifest, not announced",
         Route::NoLength(QByteArray(65 * MiB, ' ')),
         {},
         FetchError + QStringLiteral(" (The server's answer is larger than 64 MiB.)")},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        server.Serve("/updater.xml", entry.route);
        // A known text, so that a status line left alone can be told from one that was set.
        Controls(form).lblStatus->setText(QStringLiteral("before"));
        QString text = QStringLiteral("not cleared");
        // The result counts characters of the decoded text, not bytes received: the first case
        // sends 15 bytes, of which 3 are the byte-order mark, and yields 10. A failure yields 0.
        EXPECT_EQ(FetchText("/updater.xml", text), entry.text.size());
        EXPECT_EQ(text, entry.text);
        EXPECT_EQ(Status(), entry.status.isEmpty() ? QStringLiteral("before") : entry.status);
        EXPECT_EQ(temp.Entries(), QStringList());
    }
    EXPECT_TRUE(program.boxes.shown.empty());
}

TEST_F(Fetch, ANestedDocumentFetchFailsAtOnceAndTheFirstCompletes)
{
    server.Serve("/slow.xml", Route::Drip("<slow/>", 1, 40));
    server.Serve("/other.xml", Route::Ok("<other/>"));
    int nestedResult = -1;
    QString nestedText = QStringLiteral("not cleared");
    QString statusBefore;
    // Fires inside the outer fetch below, while that handles events. The slow answer must last
    // beyond these 60 ms, or the second fetch would not be nested. If the timer never fired,
    // nestedResult would stay -1 and the test would fail.
    QTimer::singleShot(60, &form, [&] {
        statusBefore = Status();
        nestedResult = FetchText("/other.xml", nestedText);
    });
    QString text;
    // The 7 characters of "<slow/>" show that the outer fetch was not disturbed.
    EXPECT_EQ(FetchText("/slow.xml", text), 7);
    EXPECT_EQ(text, QStringLiteral("<slow/>"));
    EXPECT_EQ(nestedResult, 0);
    EXPECT_EQ(nestedText, QString());
    // The refused fetch must not write an error over the status of the running one.
    EXPECT_EQ(Status(), statusBefore);
    // The nested fetch is turned away before any request reaches the server.
    for (const auto &request : server.Requests())
        EXPECT_NE(request.path, "/other.xml");
}

TEST_F(Fetch, BothModesIdentifyThemselvesAndBypassCaches)
{
    server.Serve("/doc.xml", Route::Ok("<a/>"));
    server.Serve("/file.bin", Route::Ok("file"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Destination()).path()));
    const size_t atStart = server.Requests().size(); // the window's own start-up requests
    QString text;
    FetchText("/doc.xml", text);
    FetchFile(server.Host(), "/file.bin");
    const auto all = server.Requests();
    // Skips what the server recorded before the two fetches, so that index 0 is the document and
    // index 1 the file.
    const std::vector<test::RecordedRequest> requests(all.begin() + static_cast<std::ptrdiff_t>(atStart),
                                                      all.end());
    // An assertion, not an expectation, because the lines below index both entries.
    ASSERT_EQ(requests.size(), 2u);
    // The two modes send different User-Agent values, while the method and cache headers are the
    // same.
    EXPECT_EQ(requests[0].Header("User-Agent"), "VarnixUpdater");
    EXPECT_EQ(requests[1].Header("User-Agent"), "ZoruvirazoDezarod");
    for (const auto &request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
        EXPECT_EQ(request.Header("Pragma"), "no-cache");
    }
}

TEST_F(Fetch, FileModePutsTheFileInPlaceWithProgress)
{
    const QByteArray body(300000, 'x');
    server.Serve("/new.bin", Route::Drip(body, 100000, 30));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Destination()).path()));
    // Two rows match the file name when case is ignored. The first, "NEW.BIN", is the one removed,
    // so three rows become two and "new.bin" stays.
    Controls(form).memFiles->addItems(
        {QStringLiteral("other.bin"), QStringLiteral("NEW.BIN"), QStringLiteral("new.bin")});

    // In file mode the result is the number of bytes saved, here 300000.
    EXPECT_EQ(FetchFile(server.Host(), "/new.bin"), body.size());
    EXPECT_EQ(program.ReadFile(QStringLiteral("Update/new.bin")), body);
    EXPECT_EQ(Status(), QStringLiteral("Status: new.bin downloading..."));
    // The bar's range is the body size in bytes, so a finished download has its value at the
    // maximum.
    EXPECT_EQ(Controls(form).ProgressBar1->maximum(), body.size());
    EXPECT_EQ(Controls(form).ProgressBar1->value(), body.size());
    // Only the first row of the file's name goes, whatever its letter case.
    ASSERT_EQ(Controls(form).memFiles->count(), 2);
    EXPECT_EQ(Controls(form).memFiles->item(0)->text(), QStringLiteral("other.bin"));
    EXPECT_EQ(Controls(form).memFiles->item(1)->text(), QStringLiteral("new.bin"));
    EXPECT_TRUE(program.boxes.shown.empty());
}

TEST_F(Fetch, FileModeExplainsEachFailureAndLeavesNoFile)
{
    // Yields an address where nothing listens: the server is destroyed when the lambda returns,
    // after its host was read.
    const QString noServer = [] {
        test::LoopbackHttpServer closed; // its port is free again once it is gone
        return closed.Host();
    }();
    const QString contactSupport =
        QStringLiteral("The server returned an unexpected response. Please try again. If "
                       "the problem persists, contact support.");
    // Failures known from the response head or the connection show a box. An announced size of 0
    // and bodies that break off midway return 0 without one.
    const struct {
        const char *name;
        QString host; // empty: the test server
        Route route;
        QString box; // empty: no box
    } cases[] = {
        {"401",
         {},
         Route::Status(401),
         QStringLiteral("The server denied access to this file. Please contact support.\n\nHTTP 401")},
        {"404",
         {},
         Route::Status(404),
         QStringLiteral(
             "The requested file was not found on the server. Please contact support.\n\nHTTP 404")},
        {"429",
         {},
         Route::Status(429),
         QStringLiteral("The server is receiving too many requests. Please wait and try again.\n\nHTTP 429")},
        {"503",
         {},
         Route::Status(503),
         QStringLiteral("The server encountered an error. Please try again later.\n\nHTTP 503")},
        {"302 without a Location", {}, Route::Status(302), contactSupport + QStringLiteral("\n\nHTTP 302")},
        {"no Content-Length",
         {},
         Route::NoLength("file"),
         QStringLiteral(
             "The server did not provide the file size. This download requires a Content-Length header. "
             "Please contact support.\n\nWindows error 12150: The requested header could not be located")},
        {"chunked",
         {},
         Route::Chunked("file"),
         QStringLiteral(
             "The server did not provide the file size. This download requires a Content-Length header. "
             "Please contact support.\n\nWindows error 12150: The requested header could not be located")},
        {"5 GB announced",
         {},
         Route::Announcing(5LL << 30, "small"),
         QStringLiteral(
             "The updater could not read the file size from the server response. Please try again. If the "
             "problem persists, contact support.\n\nWindows error 12153: The server response header is "
             "invalid")},
        {"unreachable server", noServer, Route::Ok("file"),
         QStringLiteral(
             "The updater could not read the server response. Check your internet connection and try "
             "again.\n\nWindows error 12029: A connection with the server could not be established")},
        {"announced 0", {}, Route::Ok({}), {}},
        {"cut short", {}, Route::CutShort(QByteArray(5000, 'x'), 2000), {}},
        {"reset mid-body", {}, Route::ResetMidBody(QByteArray(100000, 'x'), 30000), {}},
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Destination()).path()));
    // All cases share one window and one destination, so each also shows that the failure before
    // it did not block the next fetch.
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Boxes from the previous case would otherwise be counted here.
        program.boxes.shown.clear();
        server.Serve("/new.bin", entry.route);
        EXPECT_EQ(FetchFile(entry.host.isEmpty() ? server.Host() : entry.host, "/new.bin"), 0);
        if (entry.box.isEmpty()) {
            EXPECT_TRUE(program.boxes.shown.empty());
        } else {
            // Ends the test if no box was shown, as the next lines read the first entry.
            ASSERT_EQ(program.boxes.shown.size(), 1u);
            EXPECT_EQ(program.boxes.shown[0].text, entry.box);
            EXPECT_EQ(program.boxes.shown[0].icon, QMessageBox::Critical);
            EXPECT_EQ(program.boxes.shown[0].owner, nullptr);
        }
        // Lists all plain files in the folder, so a partial file under another name would be
        // noticed too.
        EXPECT_EQ(QDir(QFileInfo(Destination()).path()).entryList(QDir::Files), QStringList());
    }
}
} // namespace
