/*
 * Runs the real helper executable as a child process against a throwaway program folder and judges
 * it by its exit code, its error output and the files it leaves. The fixture lays out the folder
 * anew for each test, Run passes the helper the program, the new build and a process id, and the
 * tests then read the files back. A living process stands for an updater that is still open, an
 * ended one for an updater that has already closed.
 */
#include "SelfUpdateSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
// The name in each script is the file the tests look for in the program folder, which tells them
// which build was started.
const QByteArray OldBuild = test::MarkerScript(QStringLiteral("old-started"));
const QByteArray NewBuild = test::MarkerScript(QStringLiteral("new-started"));

// A program folder with spaces in its path, the old build as its program
// file, and the new build and a copy of the real helper in the self-update
// folder, as the updater leaves them before it hands over.
class UpdateHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This creates the whole chain of folders, "my programs" included. It has to come first,
        // because opening or copying a file does not create missing folders.
        QDir().mkpath(Path(QStringLiteral("Settings/SelfUpdate")));
        Write(program, OldBuild);
        Write(newBuild, NewBuild);
        ASSERT_TRUE(QFile::copy(QStringLiteral(VARNIX_HELPER_FILE), helper));
    }

    QString Path(const QString &relative) const
    {
        return root.filePath(QStringLiteral("my programs/") + relative);
    }
    // The owner's execute bit is set because the helper has to start these files. A failed
    // assertion here ends this function but not the test that called it.
    static void Write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Lists files but not folders, so Settings does not appear. Hidden files are included so that
    // a leftover under a dot name would show. The order is by character, with capitals first:
    // "Varnix Updater|new-started".
    std::string ProgramFiles() const
    {
        return QDir(Path(QString()))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
            .join(u'|')
            .toStdString();
    }

    struct Outcome {
        int exitCode;
        QString errors;
    };
    Outcome Run(const QString &helperFile, const QStringList &arguments, int waitSeconds = 0)
    {
        QProcess run;
        if (waitSeconds > 0) {
            // Setting a process environment replaces the inherited one, so the variable is added
            // to a copy of the current environment. With waitSeconds at 0 the helper keeps its own
            // time limit.
            auto environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("VARNIX_HELPER_WAIT_SECONDS"), QString::number(waitSeconds));
            run.setProcessEnvironment(environment);
        }
        run.start(helperFile, arguments);
        run.waitForFinished(20000);
        return {run.exitCode(), QString::fromLocal8Bit(run.readAllStandardError())};
    }
    Outcome Run(const QString &processId, int waitSeconds = 0)
    {
        return Run(helper, {program, newBuild, processId}, waitSeconds);
    }

    // Has to stay above the three paths: members are initialised in order of declaration, and Path
    // reads root.
    QTemporaryDir root;
    const QString program = Path(QStringLiteral("Varnix Updater"));
    const QString newBuild = Path(QStringLiteral("Settings/SelfUpdate/Varnix-new.exe"));
    const QString helper = Path(QStringLiteral("Settings/SelfUpdate/updater.exe"));
};

// Gives the id of a process that has already ended, so the helper has nothing to wait for. The id
// is read before waitForFinished, since QProcess reports 0 once the process is gone.
QString EndedProcessId()
{
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ended.waitForStarted();
    const qint64 id = ended.processId();
    ended.waitForFinished();
    return QString::number(id);
}
} // namespace

TEST_F(UpdateHelper, WaitsForTheUpdaterThenReplacesItAndStartsTheNewBuild)
{
    // The two files get different permissions, 755 for the program and 700 for the new build, so
    // the later check shows that the replaced program keeps the old file's permissions.
    const auto programPermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(program, programPermissions);
    QFile::setPermissions(newBuild, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess updater;
    updater.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(updater.waitForStarted());
    QProcess run;
    run.start(helper, {program, newBuild, QString::number(updater.processId())});
    ASSERT_FALSE(run.waitForFinished(500)) << "the helper must wait while the updater runs";
    EXPECT_EQ(Read(program), OldBuild);

    // Waiting after the kill also collects the ended child. Until then its id would still exist in
    // the process table and could look alive to the helper.
    updater.kill();
    updater.waitForFinished();
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_EQ(Read(program), NewBuild);
    // Qt also reports what the current user may do, in the User flags. They are masked out to
    // leave the owner, group and other bits that were set above.
    EXPECT_EQ(QFile::permissions(program) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              programPermissions);
    // The new build is a separate process and may write its file after the helper has exited, so
    // the test polls for it.
    EXPECT_TRUE(test::WaitUntil([&] { return QFile::exists(Path(QStringLiteral("new-started"))); }));
    // Nothing is left behind: no backup, no download, not the helper itself.
    EXPECT_EQ(ProgramFiles(), "Varnix Updater|new-started");
    EXPECT_TRUE(QDir(Path(QStringLiteral("Settings/SelfUpdate"))).isEmpty());
}

TEST_F(UpdateHelper, KeepsABackupBesideAUserFileOfTheSameName)
{
    // The user's file occupies the first backup name. It must survive with its content, and after
    // a successful run no second backup may remain beside it.
    Write(program + QStringLiteral(".backup"), "the user's own file");
    const auto outcome = Run(EndedProcessId());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
    EXPECT_EQ(Read(program + QStringLiteral(".backup")), "the user's own file");
    EXPECT_FALSE(QFile::exists(program + QStringLiteral(".backup2")));
}

TEST_F(UpdateHelper, GivesUpWhenTheUpdaterDoesNotEnd)
{
    QProcess updater;
    updater.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(updater.waitForStarted());
    // One second replaces the helper's usual limit, well inside the 20 seconds Run allows, while
    // the sleeping process lasts 30.
    const auto outcome = Run(QString::number(updater.processId()), 1);
    updater.kill();
    updater.waitForFinished();
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("did not end in time")))
        << outcome.errors.toStdString();
    // Giving up must come before any file is touched: the program is still old and the new build
    // still lies ready.
    EXPECT_EQ(Read(program), OldBuild);
    EXPECT_EQ(Read(newBuild), NewBuild);
}

TEST_F(UpdateHelper, PutsTheOldBuildBackAndStartsItWhenTheNewOneCannotStart)
{
    // The file exists and is executable, but the system cannot find its interpreter, so the
    // failure comes at the start and after the files were exchanged.
    Write(newBuild, "#!/nonexistent/interpreter\n");
    const auto outcome = Run(EndedProcessId());
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("could not be started")))
        << outcome.errors.toStdString();
    EXPECT_EQ(Read(program), OldBuild);
    EXPECT_TRUE(test::WaitUntil([&] { return QFile::exists(Path(QStringLiteral("old-started"))); }));
    EXPECT_EQ(ProgramFiles(), "Varnix Updater|old-started");
}

TEST_F(UpdateHelper, RefusesFilesOutsideTheSelfUpdateFolderAndBadArguments)
{
    QTemporaryDir elsewhere;
    const QString stranger = elsewhere.filePath(QStringLiteral("stranger"));
    Write(stranger, "someone else's file");
    Write(Path(QStringLiteral("beside")), NewBuild);
    const QString link = Path(QStringLiteral("Settings/SelfUpdate/link.exe"));
    // The link's own path lies in the self-update folder while its target does not, so comparing
    // the path text alone would let it through.
    QFile::link(stranger, link);
    // With an ended process a refusal cannot be mistaken for a wait that ran out.
    const QString ended = EndedProcessId();
    struct Case {
        const char *name;
        QString helperFile;
        QStringList arguments;
    };
    // Each case departs from a valid call in one point, so the refusal can be traced to it. "12a"
    // starts with digits, which catches a parser that stops at the first wrong character.
    const Case cases[] = {
        {"new build in another folder", helper, {program, stranger, ended}},
        {"new build beside the program", helper, {program, Path(QStringLiteral("beside")), ended}},
        {"new build through a link", helper, {program, link, ended}},
        {"new build given as the helper", helper, {program, helper, ended}},
        {"relative program path", helper, {QStringLiteral("Varnix Updater"), newBuild, ended}},
        {"helper outside the self-update folder",
         QStringLiteral(VARNIX_HELPER_FILE),
         {program, newBuild, ended}},
        {"process id not a number", helper, {program, newBuild, QStringLiteral("12a")}},
        {"process id zero", helper, {program, newBuild, QStringLiteral("0")}},
        {"argument missing", helper, {program, newBuild}},
    };
    for (const Case &c : cases) {
        const auto outcome = Run(c.helperFile, c.arguments);
        EXPECT_NE(outcome.exitCode, 0) << c.name;
        EXPECT_FALSE(outcome.errors.isEmpty()) << c.name;
        // The cases share one folder, so the files are checked after each one; a change made by
        // one case would otherwise spoil those after it.
        EXPECT_EQ(Read(program), OldBuild) << c.name;
        EXPECT_EQ(Read(newBuild), NewBuild) << c.name;
        EXPECT_EQ(Read(stranger), "someone else's file") << c.name;
    }
}
