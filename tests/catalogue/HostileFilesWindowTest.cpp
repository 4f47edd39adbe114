// Hostile files and folders met by a check and a download through the
// window: manifest paths that try to leave the program folder, names the
// file system cannot take, links, files that cannot be written and a disk
// that fills up. Whatever happens, nothing is written beside the program
// folder, no old file is lost and every failure is named in a message.
#include "platform/FileNameCase.h"
#include "support/HostileFiles.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString Tools = QStringLiteral("Tools");
const QString Bot = QStringLiteral("Quorvatin(en)");

struct TEntry {
    QString save;
    QByteArray content;
};

// Paths that would leave the program folder, or name a device or another
// machine, once a system takes them at their word. Each ends in a name
// with "escaped", so a row that slips through shows.
QStringList EscapingPaths()
{
    return {
        QStringLiteral("../escaped.dll"),
        QStringLiteral("Scripts/../../escaped.dll"),
        QStringLiteral("..\\escaped.dll"),
        QStringLiteral("Scripts\\..\\..\\escaped.dll"),
        QStringLiteral("Scripts/..\\..\\escaped.dll"),
        QStringLiteral(".. /escaped.dll"),
        QStringLiteral("....//escaped.dll"),
        QStringLiteral("C:\\escaped.dll"),
        QStringLiteral("C:escaped.dll"),
        QStringLiteral("c:/Windows/escaped.dll"),
        QStringLiteral("\\\\127.0.0.1\\share\\escaped.dll"),
        QStringLiteral("//127.0.0.1/share/escaped.dll"),
        QStringLiteral("\\\\?\\C:\\escaped.dll"),
        QStringLiteral("\\\\.\\escaped.dll"),
        QStringLiteral("escaped.dll:stream"),
        QStringLiteral("Scripts/NUL"),
        QStringLiteral("Scripts/con.escaped.dll"),
        QStringLiteral("Scripts/escaped.dll/."),
        QStringLiteral("{AppDir}/../escaped.dll"),
        QStringLiteral("{AppDir}\\..\\escaped.dll"),
        QStringLiteral("C{AppDir}:/escaped.dll"),
    };
}

// Paths that only escape once "{AppDir}" is deleted, as the bot's paths
// have it; in the catalogue they are plain names inside the folder.
QStringList EscapingOnceAppDirIsDeleted()
{
    return {QStringLiteral("..{AppDir}/escaped.dll"), QStringLiteral(".{AppDir}./escaped.dll"),
            QStringLiteral("/{AppDir}/escaped.dll"), QStringLiteral("{AppDir}.{AppDir}./escaped.dll")};
}

class HostileFiles : public ::testing::Test {
protected:
    // Publishes the entries as the files of the catalogue product "Tools",
    // entry k served at /f<k>.
    void PublishCatalogueProduct(const std::vector<TEntry> &entries)
    {
        QByteArray files;
        for (std::size_t k = 0; k < entries.size(); ++k)
            files += "<File save=\"" + Escaped(entries[k].save) + "\" hash=\"" +
                     HashTextOf(entries[k].content) + "\" url=\"/f" + QByteArray::number(k) + "\"/>";
        servers.ServeCatalogue("<C><Products><P language=\"en\" name=\"Tools\" info=\"\">" + files +
                               "</P></Products></C>");
        servers.ServeBotManifest("<Bot/>");
        Serve(servers.catalogue, "/f", entries);
    }
    // The same entries as the bot's files, where "{AppDir}" stands for the
    // program folder.
    void PublishBotProduct(const std::vector<TEntry> &entries)
    {
        QByteArray files;
        for (std::size_t k = 0; k < entries.size(); ++k)
            files += "<FILE" + QByteArray::number(k) + " SaveName=\"" + Escaped(entries[k].save) +
                     "\" Hash=\"" + HashTextOf(entries[k].content) + "\" UrlName=\"f" +
                     QByteArray::number(k) + "\"/>";
        servers.ServeBotManifest("<Bot><PR0><PName Value=\"Quorvatin(en)\"/>" + files + "</PR0></Bot>");
        servers.ServeCatalogue("<C><Products/></C>");
        Serve(servers.bot, "/update/zoz/f", entries);
    }

    // Opens the window, chooses the product and clicks Download, which
    // checks it again afterwards.
    std::unique_ptr<TmainForm> CheckAndDownload(const QString &product, QStringList &rowsBefore)
    {
        auto form = servers.Open();
        Choose(*form, IndexOf(*form, product));
        rowsBefore = RowTexts(*form);
        QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);
        return form;
    }

    // Everything beside the program folder; the program folder alone is
    // what must stay there.
    QStringList BesideProgram() const
    {
        return QDir(outside.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    QString ProgramFolderName() const { return QFileInfo(servers.program.Folder()).fileName(); }

    QString BoxTexts() const
    {
        QString texts;
        for (const TMessageBoxRequest &box : servers.program.boxes.shown)
            texts += box.text;
        return texts;
    }

    QTemporaryDir outside;
    ProductServers servers{outside.path()};

private:
    static QByteArray Escaped(const QString &text) { return text.toHtmlEscaped().toUtf8(); }
    static void Serve(LoopbackHttpServer &host, const QByteArray &prefix, const std::vector<TEntry> &entries)
    {
        for (std::size_t k = 0; k < entries.size(); ++k)
            host.Serve(prefix + QByteArray::number(k), Route::Ok(entries[k].content));
    }
};

// Odd paths that still stay inside: a leading separator, "{AppDir}" where
// it means nothing or stands for the program folder, an encoded "..", and
// "." segments.
std::vector<TEntry> PathsThatStayInside(const QString &outsideFolder)
{
    return {{QStringLiteral("%2e%2e/encoded.dll"), "encoded"},
            {outsideFolder + QStringLiteral("/absolute.dll"), "absolute"},
            {QStringLiteral("{AppDir}/Scripts/appdir.dll"), "appdir"},
            {QStringLiteral("./Scripts/./dots.dll"), "dots"}};
}

std::vector<TEntry> WithEscapingPaths(std::vector<TEntry> entries, const QStringList &paths = EscapingPaths())
{
    for (const QString &path : paths)
        entries.push_back({path, "escaped"});
    return entries;
}
} // namespace

TEST_F(HostileFiles, EscapingCataloguePathsAreNeitherListedNorWritten)
{
    const std::vector<TEntry> inside = PathsThatStayInside(outside.path());
    PublishCatalogueProduct(WithEscapingPaths(inside));
    QStringList rows;
    const auto form = CheckAndDownload(Tools, rows);

    EXPECT_EQ(rows, (QStringList{QStringLiteral("encoded.dll"), QStringLiteral("absolute.dll"),
                                 QStringLiteral("appdir.dll"), QStringLiteral("dots.dll")}));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("%2e%2e/encoded.dll")), "encoded");
    EXPECT_EQ(servers.program.ReadFile(outside.path().mid(1) + QStringLiteral("/absolute.dll")), "absolute");
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("{AppDir}/Scripts/appdir.dll")), "appdir");
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/dots.dll")), "dots");
    EXPECT_EQ(BesideProgram(), QStringList{ProgramFolderName()});
    EXPECT_TRUE(RowTexts(*form).isEmpty());
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
    EXPECT_TRUE(servers.program.boxes.shown.empty()) << BoxTexts().toStdString();
}

TEST_F(HostileFiles, EscapingBotPathsAreNeitherListedNorWritten)
{
    PublishBotProduct(WithEscapingPaths(PathsThatStayInside(outside.path()),
                                        EscapingPaths() + EscapingOnceAppDirIsDeleted()));
    QStringList rows;
    const auto form = CheckAndDownload(Bot, rows);

    EXPECT_EQ(rows, (QStringList{QStringLiteral("encoded.dll"), QStringLiteral("absolute.dll"),
                                 QStringLiteral("appdir.dll"), QStringLiteral("dots.dll")}));
    // Here "{AppDir}" is the program folder itself.
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/appdir.dll")), "appdir");
    EXPECT_EQ(BesideProgram(), QStringList{ProgramFolderName()});
    EXPECT_TRUE(RowTexts(*form).isEmpty());
    EXPECT_TRUE(servers.program.boxes.shown.empty()) << BoxTexts().toStdString();
}

// A name longer than the file system allows and a path longer than the
// system takes fail as files of the batch, named in its message; two
// names that differ only in letter case are one file on Windows, so one
// job is queued for them.
TEST_F(HostileFiles, OverlongNamesFailClearlyAndCaseTwinsAreQueuedAsTheFileSystemTakesThem)
{
    const QString longName = QString(300, u'L') + QStringLiteral(".dll");
    QString deepPath;
    for (int depth = 0; depth < 20; ++depth)
        deepPath += QString(250, QChar(u'a' + depth)) + u'/';
    deepPath += QStringLiteral("deep.dll");
    PublishCatalogueProduct({{QStringLiteral("Scripts/") + longName, "long"},
                             {deepPath, "deep"},
                             {QStringLiteral("Case/Name.dll"), "upper"},
                             {QStringLiteral("case/name.dll"), "lower"},
                             {QStringLiteral("ok.dll"), "ok"}});
    QStringList rows;
    const auto form = CheckAndDownload(Tools, rows);

    EXPECT_EQ(rows, (QStringList{longName, QStringLiteral("deep.dll"), QStringLiteral("Name.dll"),
                                 QStringLiteral("name.dll"), QStringLiteral("ok.dll")}));
    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    const QString message = servers.program.boxes.shown[0].text;
    for (const QString &name : {longName, QStringLiteral("deep.dll")})
        EXPECT_TRUE(message.contains(name + QStringLiteral(": Cannot create file \"")))
            << message.toStdString();
    EXPECT_EQ(message.count(QStringLiteral("File name too long")), 2) << message.toStdString();

    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("ok.dll")), "ok");
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Case/Name.dll")), "upper");
    if (FileNamesIgnoreCase(servers.program.Folder())) {
        // One file for both names: queued once.
        EXPECT_EQ(RowTexts(*form),
                  (QStringList{longName, QStringLiteral("deep.dll"), QStringLiteral("name.dll")}));
    } else {
        // Two files: both arrive, and neither is listed again.
        EXPECT_EQ(servers.program.ReadFile(QStringLiteral("case/name.dll")), "lower");
        EXPECT_EQ(RowTexts(*form), (QStringList{longName, QStringLiteral("deep.dll")}));
    }
    EXPECT_EQ(BesideProgram(), QStringList{ProgramFolderName()});
    EXPECT_TRUE(Controls(*form).cbSelectProduct->isEnabled());
}

// A file link, and a link to nothing, that lead out of the program folder:
// the download replaces the links themselves and never writes where they
// point.
TEST_F(HostileFiles, FileLinksLeadingOutsideAreReplacedNotWrittenThrough)
{
    const QString victim = outside.filePath(QStringLiteral("victim.dll"));
    const QString nothing = outside.filePath(QStringLiteral("nothing.dll"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("victim");
    }
    servers.program.WriteFile(QStringLiteral("Scripts/keep.txt"), "");
    ASSERT_TRUE(QFile::link(victim, servers.program.PathOf(QStringLiteral("Scripts/linked.dll"))));
    ASSERT_TRUE(QFile::link(nothing, servers.program.PathOf(QStringLiteral("Scripts/dangling.dll"))));
    PublishCatalogueProduct({{QStringLiteral("Scripts/linked.dll"), "new linked"},
                             {QStringLiteral("Scripts/dangling.dll"), "new dangling"}});
    QStringList rows;
    const auto form = CheckAndDownload(Tools, rows);

    EXPECT_EQ(rows, (QStringList{QStringLiteral("linked.dll"), QStringLiteral("dangling.dll")}));
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "victim");
    EXPECT_FALSE(QFileInfo::exists(nothing));
    for (const char *name : {"linked", "dangling"}) {
        const QString relative = QStringLiteral("Scripts/%1.dll").arg(QLatin1String(name));
        EXPECT_FALSE(QFileInfo(servers.program.PathOf(relative)).isSymLink()) << name;
        EXPECT_EQ(servers.program.ReadFile(relative), "new " + QByteArray(name));
    }
    EXPECT_TRUE(RowTexts(*form).isEmpty());
    EXPECT_TRUE(servers.program.boxes.shown.empty()) << BoxTexts().toStdString();
}

// A data folder the user moved elsewhere with a link: the files below the
// link fail with the reason and stay ticked, nothing is written through
// it, every other file arrives, and the check afterwards runs as usual.
TEST_F(HostileFiles, AFolderLinkLeadingOutsideFailsOnlyTheFilesBelowIt)
{
    const QString moved = outside.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().mkpath(moved));
    ASSERT_TRUE(QFile::link(moved, servers.program.PathOf(QStringLiteral("Data"))));
    PublishCatalogueProduct({{QStringLiteral("Data/map.dat"), "new map"},
                             {QStringLiteral("Scripts/tool.lua"), "new tool"},
                             {QStringLiteral("Data/more.dat"), "new more"}});
    QStringList rows;
    const auto form = CheckAndDownload(Tools, rows);

    EXPECT_EQ(rows, (QStringList{QStringLiteral("map.dat"), QStringLiteral("tool.lua"),
                                 QStringLiteral("more.dat")}));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/tool.lua")), "new tool");
    EXPECT_TRUE(QDir(moved).isEmpty());
    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_TRUE(BoxTexts().startsWith(QStringLiteral("map.dat: The folder of \"")));
    EXPECT_TRUE(BoxTexts().contains(QStringLiteral("leads outside the program folder.")));
    // The folder's second file is refused as its first was.
    EXPECT_TRUE(BoxTexts().contains(QStringLiteral("more.dat: The folder of \"")));
    // The check after the download lists what is still missing.
    EXPECT_EQ(RowTexts(*form), (QStringList{QStringLiteral("map.dat"), QStringLiteral("more.dat")}));
    EXPECT_EQ(Controls(*form).memFiles->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(Controls(*form).lblStatus->text(), QStringLiteral("Status: update is available"));
}

// A file the user marked read-only, and a folder that cannot be written,
// keep their old files, and the batch names the reason for each.
TEST_F(HostileFiles, ReadOnlyFilesAndUnwritableFolders)
{
    servers.program.WriteFile(QStringLiteral("Marked/marked.dll"), "old marked");
    servers.program.WriteFile(QStringLiteral("Locked/locked.dll"), "old locked");
    ASSERT_TRUE(QFile::setPermissions(servers.program.PathOf(QStringLiteral("Marked/marked.dll")),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const Unwritable locked(servers.program.PathOf(QStringLiteral("Locked")));
    if (!locked.Held())
        GTEST_SKIP() << "this file system cannot make a folder unwritable";
    PublishCatalogueProduct({{QStringLiteral("Marked/marked.dll"), "new marked"},
                             {QStringLiteral("Locked/locked.dll"), "new locked"}});
    QStringList rows;
    const auto form = CheckAndDownload(Tools, rows);

    EXPECT_EQ(rows, (QStringList{QStringLiteral("marked.dll"), QStringLiteral("locked.dll")}));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Marked/marked.dll")), "old marked");
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Locked/locked.dll")), "old locked");
    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    const QString message = servers.program.boxes.shown[0].text;
    // The system refuses to replace the marked file, as it would refuse
    // the move into place.
    EXPECT_TRUE(message.contains(
        QStringLiteral("marked.dll: System Error.  Code: %1.\nPermission denied\n").arg(EACCES)))
        << message.toStdString();
    EXPECT_TRUE(
        message.contains(QStringLiteral("locked.dll: Cannot create file \"%1\". ")
                             .arg(servers.program.PathOf(QStringLiteral("Locked/locked.dll.download-part")))))
        << message.toStdString();
    EXPECT_EQ(RowTexts(*form), (QStringList{QStringLiteral("marked.dll"), QStringLiteral("locked.dll")}));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(Controls(*form).memFiles->item(row)->checkState(), Qt::Checked);
    EXPECT_EQ(QDir(servers.program.PathOf(QStringLiteral("Marked"))).entryList(QDir::Files),
              QStringList{QStringLiteral("marked.dll")});
}

// The disk fills up while one file arrives: that file keeps its old content
// and is named in the message, the small one beside it arrives.
TEST_F(HostileFiles, AFullDiskKeepsTheOldFileAndSaysWhy)
{
    servers.program.WriteFile(QStringLiteral("Data/big.bin"), "old big");
    PublishCatalogueProduct({{QStringLiteral("Data/big.bin"), QByteArray(256 * 1024, 'b')},
                             {QStringLiteral("Data/small.txt"), "small"}});
    auto form = servers.Open();
    Choose(*form, IndexOf(*form, Tools));
    {
        const FileSizeLimit fullDisk(100 * 1000);
        QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);
    }

    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_EQ(servers.program.boxes.shown[0].text, QStringLiteral("big.bin: Stream write error\n"));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Data/big.bin")), "old big");
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Data/small.txt")), "small");
    EXPECT_EQ(QDir(servers.program.PathOf(QStringLiteral("Data"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("big.bin"), QStringLiteral("small.txt")}));
    EXPECT_EQ(RowTexts(*form), QStringList{QStringLiteral("big.bin")});
    EXPECT_TRUE(Controls(*form).btnLoad->isEnabled());
}
