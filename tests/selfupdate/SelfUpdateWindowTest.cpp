/*
 * Tests how the updater replaces itself when its window starts: it reads the catalogue, asks
 * whether to update, downloads the new build and its helper, checks both and hands over to the
 * helper. The fixture publishes files and a manifest on a loopback server, answers the question
 * and records message boxes and started programs, so most tests publish something, call Start and
 * look at the records. The last test starts the real helper and lets it replace a build on disk.
 */
#include "SelfUpdateSupport.h"
#include "manifest/Utils.h"
#include "support/FileHashes.h"
#include "support/LoopbackHttpServer.h"
#include "support/MinisignKey.h"
#include "support/TestServices.h"
#include "support/Waiting.h"
#include "window/frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
const QString Question = QStringLiteral("A new version of Varnix updater is available. Want to update?");

// Tells the question by its pair of buttons rather than its text, so it is found in any interface
// language.
bool IsQuestion(const TMessageBoxRequest &box) { return box.buttons == (QMessageBox::Yes | QMessageBox::No); }
const QString BuildFailed = QStringLiteral("Updater download failed verification. Please try again.");
const QString HelperFailed = QStringLiteral("Update helper download failed verification. Please try again.");

// The hash function takes a path, so the content goes through a temporary file. It is closed
// before hashing, because buffered bytes would otherwise be missing from the hash.
QByteArray HashOf(const QByteArray &content)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("f")));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    return FileHashText(file.fileName()).toUtf8();
}

// One published file of the updater: its request path, its content and
// the attributes the manifest gives it.
struct Published {
    QByteArray url;
    QByteArray content;
    QByteArray hash;        // empty: no hash attribute
    QByteArray signature;   // empty: no signature attribute
    QByteArray sha256 = {}; // empty: no sha256 attribute
    QByteArray size = {};   // empty: no size attribute

    // An entry with the right hash and nothing else; tests set the other attributes where they
    // need them.
    static Published Of(const QByteArray &url, const QByteArray &content)
    {
        return {url, content, HashOf(content), {}};
    }
    QByteArray Element() const
    {
        QByteArray element = "<file url=\"" + url + "\"";
        if (!hash.isEmpty())
            element += " hash=\"" + hash + "\"";
        if (!signature.isEmpty())
            element += " signature=\"" + signature + "\"";
        if (!sha256.isEmpty())
            element += " sha256=\"" + sha256 + "\"";
        if (!size.isEmpty())
            element += " size=\"" + size + "\"";
        return element + "/>";
    }
};

// Records every box and answers the update question as the test says.
class AnsweringBoxes final : public TMessageBoxes {
public:
    explicit AnsweringBoxes(test::RecordingMessageBoxes &record) : FRecord(record) {}
    // Each box goes to the record first, the question included. Only the question gets the test's
    // answer; other boxes return what the recorder gives.
    QMessageBox::StandardButton Show(const TMessageBoxRequest &request) override
    {
        const auto button = FRecord.Show(request);
        return IsQuestion(request) ? answer : button;
    }
    QMessageBox::StandardButton answer = QMessageBox::Yes;

private:
    test::RecordingMessageBoxes &FRecord;
};

// A program folder whose running build is "old build", a catalogue server,
// and a window start-up against them with the boxes answered by the test.
class SelfUpdateWindow : public ::testing::Test {
protected:
    void SetUp() override { program.WriteFile(QStringLiteral("Varnix Updater"), OldBuild); }

    // Serves the files and the manifest that names them; the manifest.
    QByteArray Publish(const std::vector<Published> &files)
    {
        // Entries keep the order of `files`, which matters when two of them have the same role.
        QByteArray updater = "<Updater>";
        for (const Published &file : files) {
            updater += file.Element();
            // The manifest names the URL with its space, but the request arrives encoded, so the
            // route is "/files/1.3/Varnix%20Updater.exe". The replacement works on a copy, as it
            // changes the array in place.
            server.Serve(QByteArray(file.url).replace(' ', "%20"), test::Route::Ok(file.content));
        }
        const QByteArray manifest = "<catalogue><Products/>" + updater + "</Updater></catalogue>";
        PublishManifest(manifest);
        return manifest;
    }
    // The same, with the manifest signed by `maker`.
    void PublishSigned(const std::vector<Published> &files, const test::MinisignKey &maker)
    {
        // The signature covers exactly the text that Publish has just served. Publish alone leaves
        // an earlier signature in place, which one test uses to get a catalogue that no longer
        // fits.
        server.Serve("/updater.xml.minisig",
                     test::Route::Ok(maker.SignManifest(Publish(files), QStringLiteral("/updater.xml"),
                                                        QStringLiteral("catalogue"))));
    }
    void PublishManifest(const QByteArray &manifest)
    {
        server.Serve("/updater.xml", test::Route::Ok(manifest));
    }

    // Creates the window as the program start does; true when it handed
    // over to the helper.
    bool Start(QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        boxes.answer = answer;
        // Both hosts are the same server, so the catalogue and the bot manifest are requested from
        // one place.
        TAppServices services = program.Services(server.Host(), server.Host());
        services.boxes = &boxes;
        services.updatePublicKey = publicKey;
        services.manifestKey = manifestKey;
        if (starter)
            services.processes = starter;
        // The whole exchange, from the requests to the hand-over, takes place while the form is
        // constructed, so the result can be read at once. The form is gone when Start returns.
        TmainForm form(services);
        return form.HandedOver();
    }

    // Counts over all starts since the record was last cleared.
    int QuestionsAsked() const
    {
        return static_cast<int>(
            std::count_if(program.boxes.shown.begin(), program.boxes.shown.end(), IsQuestion));
    }
    // The texts of the "Update failed" boxes, in order.
    QStringList Failures() const
    {
        QStringList texts;
        for (const TMessageBoxRequest &box : program.boxes.shown)
            if (box.caption == QStringLiteral("Update failed"))
                texts << box.text;
        return texts;
    }
    QString UpdateFile(const QString &name) const
    {
        return program.PathOf(QStringLiteral("Settings/SelfUpdate/") + name);
    }

    const QByteArray OldBuild = "old build";
    const Published Build = Published::Of("/files/1.3/Varnix Updater.exe", "new build");
    const Published Helper = Published::Of("/files/1.3/UPDATER.EXE", "update helper");
    test::TestProgram program;
    test::LoopbackHttpServer server;
    // Holds a reference to the boxes of `program`, which therefore has to be declared before it.
    AnsweringBoxes boxes{program.boxes};
    // This key and the manifest key stay empty unless a test sets them before Start.
    QString publicKey;
    QString manifestKey;
    TProcessStarter *starter = nullptr; // none: the recording one
};
} // namespace

TEST_F(SelfUpdateWindow, OffersNothingWithoutANewerBuildOfBothFiles)
{
    // The entry carries the hash of the build that is running, which means there is nothing newer
    // to offer.
    Published current = Build;
    current.hash = HashOf(OldBuild);
    struct Case {
        const char *name;
        QByteArray manifest;
    };
    // Builds only the text of the manifest. The files are not served, since none of these cases
    // may get as far as a download.
    auto manifestOf = [](const std::vector<Published> &files) {
        QByteArray updater;
        for (const Published &file : files)
            updater += file.Element();
        return "<catalogue><Products/><Updater>" + updater + "</Updater></catalogue>";
    };
    // The helper is known by its whole file name, so "/my-updater.exe" does not count, while the
    // UPDATER.EXE used elsewhere does. An empty document is passed over without a failure box,
    // unlike one that is cut off.
    const Case cases[] = {
        {"running build is the published one", manifestOf({Helper, current})},
        {"helper entry without build entry", manifestOf({Helper})},
        {"build entry without helper entry", manifestOf({Build})},
        {"another file's name only ends like the helper",
         manifestOf({Published::Of("/my-updater.exe", "x"), Build})},
        {"no Updater element", "<catalogue><Products/></catalogue>"},
        {"empty document", ""},
    };
    for (const Case &c : cases) {
        PublishManifest(c.manifest);
        EXPECT_FALSE(Start()) << c.name;
        EXPECT_EQ(QuestionsAsked(), 0) << c.name;
        EXPECT_TRUE(Failures().isEmpty()) << c.name;
    }
    EXPECT_TRUE(program.processes.started.empty());
    // Without an offer not even the download folder may be created.
    EXPECT_FALSE(QFileInfo::exists(program.PathOf(QStringLiteral("Settings/SelfUpdate"))));
}

// The program's start shows its window first: the question comes when the
// catalogue's answer has arrived, over the shown window, and a hand-over
// then closes the window, which ends the program.
TEST_F(SelfUpdateWindow, TheShownWindowAsksOnceTheAnswerArrivesAndClosesWhenItHandsOver)
{
    Publish({Helper, Build});
    TAppServices services = program.Services(server.Host(), server.Host());
    services.boxes = &boxes;
    bool shownWhenAsked = false;
    // Looks at the window at the moment the question is put, since by the end of the test it is
    // closed again.
    program.boxes.onShow = [&](const TMessageBoxRequest &box) {
        if (IsQuestion(box))
            shownWhenAsked = box.owner && box.owner->isVisible();
    };
    TmainForm form(services, TmainForm::ServerRequests::AfterFirstPaint);
    // In this mode the constructor must not send any request yet.
    EXPECT_TRUE(server.Requests().empty());
    bool closed = false;
    QObject::connect(&form, &TmainForm::Closed, [&closed] { closed = true; });
    form.show();
    // Painting, the server's answer and the question all happen during this wait, because show()
    // alone does not run the event loop.
    ASSERT_TRUE(test::WaitUntil([&closed] { return closed; }));
    EXPECT_EQ(QuestionsAsked(), 1);
    EXPECT_TRUE(shownWhenAsked);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(program.processes.started.size(), 1u);
}

TEST_F(SelfUpdateWindow, AsksWithTheInformationBoxAndDoesNothingOnNoUntilTheNextStart)
{
    Publish({Helper, Build});
    EXPECT_FALSE(Start(QMessageBox::No));
    ASSERT_EQ(QuestionsAsked(), 1);
    // Use this reference only before the second Start, which adds to the list and may move its
    // elements.
    const TMessageBoxRequest &question = program.boxes.shown.front();
    EXPECT_EQ(question.text, Question);
    EXPECT_EQ(question.caption, QStringLiteral("Information"));
    EXPECT_EQ(question.icon, QMessageBox::Information);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.defaultButton, QMessageBox::No);
    EXPECT_NE(question.owner, nullptr);
    // Before a Yes no build or helper may be downloaded. The ending fits the manifests of both
    // hosts.
    for (const auto &request : server.Requests())
        EXPECT_TRUE(request.path.endsWith("/updater.xml"))
            << "only manifests are fetched: " << request.path.toStdString();
    EXPECT_TRUE(program.processes.started.empty());

    // A No is not remembered: the next start asks again, which makes two questions in all.
    EXPECT_FALSE(Start(QMessageBox::No));
    EXPECT_EQ(QuestionsAsked(), 2);
}

TEST_F(SelfUpdateWindow, HandsOverToTheVerifiedHelperWithTheFourArguments)
{
    // Of two entries with one role, the later one counts.
    Published stale = Published::Of("/old/updater.exe", "stale helper");
    // If the first entry counted, this hash would not fit its content, the helper would be refused
    // and Start would return false.
    stale.hash = "1";
    Publish({stale, Helper, Build});
    ASSERT_TRUE(Start());

    ASSERT_EQ(program.processes.started.size(), 1u);
    const auto &start = program.processes.started.front();
    const QString folder = program.PathOf(QStringLiteral("Settings/SelfUpdate/"));
    EXPECT_EQ(start.program, UpdateFile(QStringLiteral("updater.exe")));
    // The helper's own path is the first of the four; these are the other three: the build to
    // replace, the new build and the process to wait for.
    EXPECT_EQ(start.arguments, QStringList({program.PathOf(QStringLiteral("Varnix Updater")),
                                            UpdateFile(QStringLiteral("Varnix-new.exe")),
                                            QString::number(QCoreApplication::applicationPid())}));
    // Compared in canonical form, because a trailing slash or a linked temporary folder would make
    // equal folders look different.
    EXPECT_EQ(QDir(start.workingFolder).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_EQ(program.ReadFile(QStringLiteral("Settings/SelfUpdate/Varnix-new.exe")), Build.content);
    EXPECT_EQ(program.ReadFile(QStringLiteral("Settings/SelfUpdate/updater.exe")), Helper.content);
    // A downloaded file is not executable by itself, and both have to be run later.
    for (const QString &name : {QStringLiteral("updater.exe"), QStringLiteral("Varnix-new.exe")})
        EXPECT_TRUE(QFileInfo(UpdateFile(name)).isExecutable()) << name.toStdString();
    EXPECT_TRUE(Failures().isEmpty());
}

TEST_F(SelfUpdateWindow, AFailedDownloadOrCheckEndsWithItsTextAndNoHandOver)
{
    Published wrongBuild = Build;
    wrongBuild.hash = "-873187034";
    Published wrongHelper = Helper;
    wrongHelper.hash = "12345";
    Published helperWithoutHash = Helper;
    helperWithoutHash.hash.clear();
    struct Case {
        const char *name;
        std::vector<Published> files;
        QString failure;
    };
    // A hash that does not fit gives the fixed text for the file concerned. For the missing hash
    // the message only has to mention "hash".
    const Case cases[] = {
        {"build does not match its hash", {Helper, wrongBuild}, BuildFailed},
        {"helper does not match its hash", {wrongHelper, Build}, HelperFailed},
        {"helper without hash", {helperWithoutHash, Build}, QStringLiteral("hash")},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that exactly one failure can be expected below.
        program.boxes.shown.clear();
        Publish(c.files);
        EXPECT_FALSE(Start()) << c.name;
        // Has to stop the test when there is no failure, as front() needs an element.
        ASSERT_EQ(Failures().size(), 1) << c.name;
        EXPECT_TRUE(Failures().front().contains(c.failure))
            << c.name << ": " << Failures().front().toStdString();
        EXPECT_EQ(program.boxes.shown.back().icon, QMessageBox::Critical) << c.name;
    }
    // Checked once after the loop, as the record of started programs is not cleared between cases.
    EXPECT_TRUE(program.processes.started.empty());
}

TEST_F(SelfUpdateWindow, AsksInTheInterfaceLanguageButReportsFailureUnderAnEnglishCaption)
{
    // Has to be written before Start, which creates the window that reads the language.
    program.WriteFile(QStringLiteral("Settings/language.ini"), "[Interface]\nLanguage=1\n");
    Published wrongBuild = Build;
    wrongBuild.hash = "1";
    Publish({Helper, wrongBuild});
    EXPECT_FALSE(Start());
    ASSERT_EQ(QuestionsAsked(), 1);
    const auto question = std::find_if(program.boxes.shown.begin(), program.boxes.shown.end(), IsQuestion);
    EXPECT_EQ(question->caption, QStringLiteral("Informação"));
    // The question's text must be translated too, not just its caption.
    EXPECT_NE(question->text, Question);
    // Failures finds boxes by their English caption, so this also shows that caption and text stay
    // English.
    EXPECT_EQ(Failures(), QStringList{BuildFailed});
}

TEST_F(SelfUpdateWindow, ABuildThatDoesNotArriveIsReportedTwice)
{
    Publish({Helper, Build});
    // Comes after Publish, which has just set a working route for the same path.
    server.Serve("/files/1.3/Varnix%20Updater.exe", test::Route::Status(404));
    EXPECT_FALSE(Start());
    EXPECT_EQ(Failures(), QStringList{BuildFailed});
    // The second report is a box of its own with the HTTP status. It has another caption, since
    // Failures lists only the verification text.
    EXPECT_TRUE(std::any_of(
        program.boxes.shown.begin(), program.boxes.shown.end(),
        [](const TMessageBoxRequest &box) { return box.text.contains(QStringLiteral("HTTP 404")); }));
    // Nothing that could pass for a new build may be left behind.
    EXPECT_FALSE(QFileInfo::exists(UpdateFile(QStringLiteral("Varnix-new.exe"))));
    EXPECT_TRUE(program.processes.started.empty());
}

TEST_F(SelfUpdateWindow, AManifestThatDoesNotParseIsReported)
{
    // Both elements are left open. Unlike the empty document, this counts as a failure and gets a
    // box.
    PublishManifest("<catalogue><Updater>");
    EXPECT_FALSE(Start());
    EXPECT_EQ(Failures().size(), 1);
    EXPECT_EQ(QuestionsAsked(), 0);
}

TEST_F(SelfUpdateWindow, AHelperThatCannotStartLeavesTheOldBuildRunning)
{
    Publish({Helper, Build});
    // Makes the recording starter refuse with this text, which must reach the user unchanged.
    program.processes.failWith = QStringLiteral("Permission denied");
    EXPECT_FALSE(Start());
    EXPECT_EQ(Failures(), QStringList{QStringLiteral("Permission denied")});
    EXPECT_EQ(program.ReadFile(QStringLiteral("Varnix Updater")), OldBuild);
    // The checked downloads stay on disk, but the running build is untouched.
    EXPECT_TRUE(QFileInfo::exists(UpdateFile(QStringLiteral("Varnix-new.exe"))));
    EXPECT_TRUE(QFileInfo::exists(UpdateFile(QStringLiteral("updater.exe"))));

    program.processes.failWith.clear();
    EXPECT_TRUE(Start()) << "the question comes again at the next start";
    // One question for the failed start and one for the repeated one, as the record was not
    // cleared.
    EXPECT_EQ(QuestionsAsked(), 2);
}

TEST_F(SelfUpdateWindow, WithATrustedKeyOnlyBuildsSignedByItsOwnerAreStarted)
{
    const test::TestSigningKey owner;
    const test::TestSigningKey stranger;
    publicKey = owner.PublicKey();
    // The content to sign is given separately from the file, so a file can carry a signature made
    // for other bytes.
    auto signedBy = [](Published file, const test::TestSigningKey &key, const QByteArray &content) {
        file.signature = key.Sign(content).toLatin1();
        return file;
    };
    const Published build = signedBy(Build, owner, Build.content);
    const Published helper = signedBy(Helper, owner, Helper.content);
    struct Case {
        const char *name;
        std::vector<Published> files;
        QString failure;
    };
    // All the hashes are right here, so only the signature can cause a refusal. The third case has
    // the owner's own signature, but over the helper's bytes: a valid signature must not be moved
    // from one file to the other.
    const Case cases[] = {
        {"unsigned build", {helper, Build}, BuildFailed},
        {"build signed by another key", {helper, signedBy(Build, stranger, Build.content)}, BuildFailed},
        {"build carrying the helper's signature",
         {helper, signedBy(Build, owner, Helper.content)},
         BuildFailed},
        {"unsigned helper", {Helper, build}, HelperFailed},
        {"helper with a malformed signature",
         {[&] {
              Published h = helper;
              h.signature = "not base64!";
              return h;
          }(),
          build},
         HelperFailed},
    };
    for (const Case &c : cases) {
        program.boxes.shown.clear();
        Publish(c.files);
        EXPECT_FALSE(Start()) << c.name;
        EXPECT_EQ(Failures(), QStringList{c.failure}) << c.name;
    }
    // None of the refused cases may have started a program. The count of one further down rests on
    // this.
    EXPECT_TRUE(program.processes.started.empty());

    Publish({helper, build});
    EXPECT_TRUE(Start());
    EXPECT_EQ(program.processes.started.size(), 1u);
}

// With the maker's manifest key the catalogue is read only when signed, and
// every file of a new build must have the sha256 its entry names.
TEST_F(SelfUpdateWindow, WithTheMakersManifestKeyTheNewBuildMustHaveItsSha256)
{
    const test::MinisignKey maker;
    manifestKey = maker.PublicKeyLine();
    // Adds the sha256 and the size of `of`, which need not be the content that is served.
    const auto withSha256 = [](Published file, const QByteArray &of) {
        file.sha256 = test::Sha256Of(of).toLatin1();
        file.size = QByteArray::number(of.size());
        return file;
    };
    const Published helper = withSha256(Helper, Helper.content);
    const Published build = withSha256(Build, Build.content);
    Published forged = withSha256(Build, Build.content);
    // The served bytes are made to have the CRC-32 of the real build, so the hash attribute alone
    // would let them pass.
    forged.content = test::WithCrc32Of("MZ evil", Build.content);
    Published longer = build;
    // The entry still says 9 bytes, the length of "new build", while the server sends 307,209.
    longer.content += QByteArray(300 * 1024, 'x');
    struct Case {
        const char *name;
        std::vector<Published> files;
        QStringList failures;
        int questions;
    };
    // The first two cases pass the catalogue check, so the question is asked and the download
    // fails. In the last the whole catalogue is refused, so there is neither a question nor a
    // failure box.
    const Case cases[] = {
        {"build with the CRC-32 but not the bytes", {helper, forged}, {BuildFailed}, 1},
        {"build longer than its entry's size", {helper, longer}, {BuildFailed}, 1},
        {"build without sha256: the catalogue is refused", {helper, Build}, {}, 0},
    };
    for (const Case &c : cases) {
        program.boxes.shown.clear();
        // Each case gets a fresh signature, so a refusal cannot come from a signature that does
        // not fit the catalogue.
        PublishSigned(c.files, maker);
        EXPECT_FALSE(Start()) << c.name;
        EXPECT_EQ(Failures(), c.failures) << c.name;
        EXPECT_EQ(QuestionsAsked(), c.questions) << c.name;
    }
    // Published anew, but signed no more: the old signature does not fit.
    Publish({helper, build});
    EXPECT_FALSE(Start()) << "a catalogue changed after signing";
    EXPECT_TRUE(program.processes.started.empty());

    PublishSigned({helper, build}, maker);
    EXPECT_TRUE(Start());
    EXPECT_EQ(program.processes.started.size(), 1u);
}

namespace {
// Starts programs for real, but has the helper wait for a stand-in process
// in place of this test program, which goes on running.
class StandInProcessStarter final : public TProcessStarter {
public:
    explicit StandInProcessStarter(qint64 standIn) : FStandIn(standIn) {}
    bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                       QString &error) override
    {
        QStringList changed = arguments;
        // The process id is the last of the helper's arguments. With this test's own id the helper
        // would wait for a process that outlives the test.
        changed.last() = QString::number(FStandIn);
        return TAppServices::ForThisProcess().processes->StartDetached(program, changed, workingFolder,
                                                                       error);
    }

private:
    qint64 FStandIn;
};

// The bytes of the built helper, to be published like any other file; empty when it cannot be
// read.
QByteArray HelperProgram()
{
    QFile helper(QStringLiteral(VARNIX_HELPER_FILE));
    return helper.open(QIODevice::ReadOnly) ? helper.readAll() : QByteArray();
}
} // namespace

TEST_F(SelfUpdateWindow, TheRealHelperReplacesTheOldBuildAndTheNewBuildAsksNothing)
{
    // The new build is a shell script, so running it leaves a file named new-started in the
    // program folder.
    const Published newBuild =
        Published::Of("/files/Varnix Updater.exe", test::MarkerScript(QStringLiteral("new-started")));
    Publish({Published::Of("/files/updater.exe", HelperProgram()), newBuild});
    QProcess updater; // stands in for this program's process, which the helper waits for
    updater.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    // The process id is known only once the process has started, and the starter below needs it.
    ASSERT_TRUE(updater.waitForStarted());
    StandInProcessStarter realStarter(updater.processId());
    starter = &realStarter;

    ASSERT_TRUE(Start());
    // The helper has been started, but the process it waits for still runs, so the old build must
    // still be in place.
    EXPECT_EQ(program.ReadFile(QStringLiteral("Varnix Updater")), OldBuild)
        << "replaced while the updater ran";
    updater.kill();
    // Also collects the ended child, which would otherwise stay in the process table under its id.
    updater.waitForFinished();

    // The helper runs detached, so its work can only be waited for by its traces: first the new
    // build's marker, then the emptied download folder.
    EXPECT_TRUE(
        test::WaitUntil([&] { return QFileInfo::exists(program.PathOf(QStringLiteral("new-started"))); }));
    EXPECT_EQ(program.ReadFile(QStringLiteral("Varnix Updater")), newBuild.content);
    EXPECT_TRUE(test::WaitUntil(
        [&] { return QDir(program.PathOf(QStringLiteral("Settings/SelfUpdate"))).isEmpty(); }));

    // The build on disk now has the published hash, so this start offers nothing and the count
    // stays at the one earlier question.
    EXPECT_FALSE(Start());
    EXPECT_EQ(QuestionsAsked(), 1);
}
