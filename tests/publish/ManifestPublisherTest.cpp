/*
 * Publishes a small release folder into a catalogue manifest on disk and checks the result with
 * the updater's own functions for reading, paths and hashes. The fixture writes the release files
 * and a hand-made manifest, Publish() runs the publisher over them, and Entries() and Listed()
 * parse the written file again, so the tests judge what an updater would receive. Other tests
 * cover pruning, signing and refusals, where a failed run must leave the manifest as it was.
 */
#include "publish/ManifestPublisher.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/FileEntry.h"
#include "manifest/Utils.h"
#include "platform/Minisign.h"
#include "platform/Sha256.h"
#include "platform/TError.h"
#include "support/MinisignKey.h"
#include "support/QtPrinting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // The text for a missing file equals no manifest written here, so a before-and-after
    // comparison also notices a manifest that has vanished.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A catalogue with what a maker keeps by hand: a comment, another language's
// product, attributes the tool does not know, an entry never compared.
const QByteArray Skeleton = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- the maker's catalogue -->
<Catalogue>
  <Updater>
    <Entry url="/self/Varnix Updater.exe" hash="1"/>
    <Entry url="/self/updater.exe" hash="1"/>
  </Updater>
  <Products>
    <Product language="en" name="Planner" info="Plans routes.|Version 2">
      <File save="/Scripts/planner.lua" hash="5" url="/files/planner.lua" note="kept"/>
      <File save="Config/user.ini" hash="0" url="/files/user.ini"/>
    </Product>
    <Product language="pt" name="Planejador" info="Planeja	rotas.">
      <File save="Scripts/pt/planner.lua" hash="7" url="/files/pt/planner.lua"/>
    </Product>
  </Products>
</Catalogue>
)";

// Keeps the release, the manifest and an installation in separate temporary folders, new for each
// test. With the manifest outside the release folder, what a test finds added comes from the
// release files alone; one test moves the manifest inside on purpose.
class ManifestPublisher : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Five of these six files have an entry in Skeleton; Plugins/radar.dll has none and serves
        // as the new file. The test of bad input calls SetUp() again for each case after removing
        // the release folder, which works because WriteAll() makes the parent folders.
        for (const auto &[path, content] : std::initializer_list<std::pair<const char *, QByteArray>>{
                 {"Varnix Updater.exe", "new build"},
                 {"updater.exe", "new helper"},
                 {"Scripts/planner.lua", "-- planner 2"},
                 {"Config/user.ini", "[user]"},
                 {"Scripts/pt/planner.lua", "-- planejador"},
                 {"Plugins/radar.dll", "radar"}})
            WriteAll(Release(QString::fromUtf8(path)), content);
        WriteAll(manifestPath, Skeleton);
    }

    QString Release(const QString &path) const { return release.filePath(path); }

    TPublicationReport Publish(const TPublicationRequest &request,
                               const std::optional<TSigning> &signing = std::nullopt) const
    {
        return PublishManifest(TManifestKind::Catalogue, release.path(), manifestPath, request, signing);
    }

    TCatalogueManifest Manifest() const
    {
        return ReadCatalogueManifest(QString::fromUtf8(ReadAll(manifestPath)));
    }

    // Every entry, as the updater reads it: local path below `folder` (or
    // the update file's name), hash and sha256.
    QStringList Entries(const QString &folder) const
    {
        // Update entries come first, then the files of each product in manifest order, so lists
        // from two runs can be compared by index. value() throws for an entry without sha256, so
        // this suits manifests whose entries all had their files when published.
        const TCatalogueManifest manifest = Manifest();
        QStringList entries;
        for (const TFileEntry &entry : manifest.updateEntries)
            entries << UpdateFileName(entry.Url()) + u' ' + entry.Hash() + u' ' + entry.sha256.value();
        for (const TCatalogueProduct &product : manifest.Products()) {
            for (const TFileEntry &entry : product.files)
                entries << QDir(folder).relativeFilePath(*CatalogueFileLocalPath(entry, folder)) + u' ' +
                               entry.Hash() + u' ' + entry.sha256.value();
        }
        return entries;
    }

    // The product files a catalogue check of an installation in `folder`
    // would list.
    QStringList Listed(const QString &folder) const
    {
        QStringList listed;
        for (const TCatalogueProduct &product : Manifest().Products()) {
            for (const TFileEntry &entry : product.files) {
                const QString local = *CatalogueFileLocalPath(entry, folder);
                if (LocalCopyDiffers(local, entry))
                    listed << QDir(folder).relativeFilePath(local);
            }
        }
        return listed;
    }

    // An installation that is a copy of the release folder.
    QString Install() const
    {
        // Copies the release as it is at the time of the call, so a release file changed later
        // differs from the installed one. The two updater programs are left out, as Listed() looks
        // at product files alone.
        const QString folder = installation.path();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char *path :
             {"Scripts/planner.lua", "Config/user.ini", "Scripts/pt/planner.lua", "Plugins/radar.dll"})
            WriteAll(folder + u'/' + QString::fromUtf8(path), ReadAll(Release(QString::fromUtf8(path))));
        return folder;
    }

    // Gives a line in the form Entries() uses: path, updater hash and sha256, parted by spaces.
    // The release file must exist, since both values are computed from it.
    static QString Expected(const QString &path, const QString &releasePath)
    {
        return path + u' ' + FileHashText(releasePath) + u' ' + *FileSha256(releasePath);
    }

    QTemporaryDir release;
    QTemporaryDir outside;
    QTemporaryDir installation;
    // Must stay below `outside`, which it is built from: members are initialised in the order of
    // their declaration.
    const QString manifestPath = outside.filePath(QStringLiteral("updater.xml"));
};

TEST_F(ManifestPublisher, WritesTheHashesTheUpdaterComputesAndAddsNewFiles)
{
    const TPublicationReport report =
        PublishManifest(TManifestKind::Catalogue, release.path(), manifestPath,
                        {QStringLiteral("Planner"), false, QStringLiteral("/files/")});
    EXPECT_EQ(report.added, QStringList{QStringLiteral("Plugins/radar.dll")});
    // All five entries of Skeleton have their files: two for the updater and three in the
    // products.
    EXPECT_EQ(report.updated.size(), 5);
    // The new file goes to the end of Planner, the product named in the request, and so comes
    // before the Portuguese entry. Config/user.ini keeps its hash of 0, which exempts it from
    // comparison, but still gains a sha256. The leading slash in the save of planner.lua does not
    // lead out of the folder.
    EXPECT_EQ(
        Entries(release.path()),
        (QStringList{
            Expected(QStringLiteral("Varnix Updater.exe"), Release(QStringLiteral("Varnix Updater.exe"))),
            Expected(QStringLiteral("updater.exe"), Release(QStringLiteral("updater.exe"))),
            Expected(QStringLiteral("Scripts/planner.lua"), Release(QStringLiteral("Scripts/planner.lua"))),
            QStringLiteral("Config/user.ini 0 ") + *FileSha256(Release(QStringLiteral("Config/user.ini"))),
            Expected(QStringLiteral("Plugins/radar.dll"), Release(QStringLiteral("Plugins/radar.dll"))),
            Expected(QStringLiteral("Scripts/pt/planner.lua"),
                     Release(QStringLiteral("Scripts/pt/planner.lua")))}));
    const TCatalogueManifest manifest = Manifest();
    EXPECT_EQ(manifest.Products().front().files.back().url, QStringLiteral("/files/Plugins/radar.dll"));
    // What was not published stays as it was.
    const QString text = QString::fromUtf8(ReadAll(manifestPath));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- the maker's catalogue -->")));
    EXPECT_TRUE(text.contains(QStringLiteral("note=\"kept\""))) << text.toStdString();
    // Skeleton has a raw tab here, which an XML parser's usual attribute normalisation would turn
    // into a space. It has to come through publication as a tab.
    EXPECT_EQ(manifest.Products().back().info, QStringLiteral("Planeja\trotas."));
    EXPECT_TRUE(text.contains(QStringLiteral("\n      <File save=\"Plugins/radar.dll\"")))
        << text.toStdString();

    EXPECT_EQ(Listed(Install()), QStringList());
}

TEST_F(ManifestPublisher, AChangedFileChangesExactlyItsEntry)
{
    // The first run brings the hand-made manifest into the publisher's own form; without it, those
    // changes would mix with the one under test. The installation is copied before radar.dll
    // changes, so it holds the old file that Listed() must report.
    Publish({QStringLiteral("Planner")});
    const QString installed = Install();
    const QStringList before = Entries(release.path());
    const QByteArrayList linesBefore = ReadAll(manifestPath).split('\n');
    WriteAll(Release(QStringLiteral("Plugins/radar.dll")), "radar 2");
    Publish({QStringLiteral("Planner")});
    const QStringList after = Entries(release.path());
    ASSERT_EQ(after.size(), before.size());
    QStringList changed;
    for (qsizetype i = 0; i < after.size(); ++i) {
        if (after[i] != before[i])
            changed << after[i];
    }
    EXPECT_EQ(changed, QStringList{Expected(QStringLiteral("Plugins/radar.dll"),
                                            Release(QStringLiteral("Plugins/radar.dll")))});
    EXPECT_EQ(Listed(installed), QStringList{QStringLiteral("Plugins/radar.dll")});
    // In the file, exactly that entry's line changed.
    const QByteArrayList linesAfter = ReadAll(manifestPath).split('\n');
    ASSERT_EQ(linesAfter.size(), linesBefore.size());
    QByteArrayList changedLines;
    for (qsizetype i = 0; i < linesAfter.size(); ++i) {
        if (linesAfter[i] != linesBefore[i])
            changedLines << linesAfter[i].trimmed();
    }
    ASSERT_EQ(changedLines.size(), 1);
    EXPECT_TRUE(changedLines[0].startsWith("<File save=\"Plugins/radar.dll\" hash=\""))
        << changedLines[0].toStdString();
}

TEST_F(ManifestPublisher, WritesOneEntryPerLineInAFixedOrderAndNoChangeTwice)
{
    // The input is one line without an XML declaration, its File attributes out of order. The
    // output needs the declaration, a line for each entry and the attributes as save, hash, url,
    // size, sha256, with unknown ones such as note last. Sizes are byte counts: 12 for "-- planner
    // 2", 9 for "new build".
    WriteAll(manifestPath, "<Catalogue><Products><Product name=\"Planner\" language=\"en\" info=\"\">"
                           "<File note=\"kept\" url=\"/p.lua\" hash=\"1\" save=\"Scripts/planner.lua\"/>"
                           "</Product></Products></Catalogue>");
    Publish({QStringLiteral("Planner")});
    const QByteArray once = ReadAll(manifestPath);
    const QFileInfo written(manifestPath);
    const QDateTime writtenAt = written.lastModified();
    const QString sha = *FileSha256(Release(QStringLiteral("Scripts/planner.lua")));
    const QString expectedLine =
        QStringLiteral("      <File save=\"Scripts/planner.lua\" hash=\"%1\" url=\"/p.lua\" size=\"12\" "
                       "sha256=\"%2\" note=\"kept\" />")
            .arg(FileHashText(Release(QStringLiteral("Scripts/planner.lua"))), sha);
    const QStringList lines = QString::fromUtf8(once).split(u'\n');
    // The updater's build and helper, new at the top of the folder, become update entries.
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"),
                           QStringLiteral("<Catalogue>"), QStringLiteral("  <Updater>"),
                           QStringLiteral("    <File url=\"/Varnix Updater.exe\" hash=\"%1\" "
                                          "size=\"9\" sha256=\"%2\" />")
                               .arg(FileHashText(Release(QStringLiteral("Varnix Updater.exe"))),
                                    *FileSha256(Release(QStringLiteral("Varnix Updater.exe"))))}));
    EXPECT_TRUE(lines.contains(expectedLine)) << once.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("    <Product name=\"Planner\" language=\"en\" info=\"\">")));

    Publish({QStringLiteral("Planner")});
    EXPECT_EQ(ReadAll(manifestPath), once);
    // Equal bytes could also come from writing the file again, so the time is compared too. A new
    // QFileInfo is needed because an existing one may return the time it cached.
    EXPECT_EQ(QFileInfo(manifestPath).lastModified(), writtenAt);
}

TEST_F(ManifestPublisher, WritesUrlsPercentEncodedAndNamesXmlEscaped)
{
    // In save, the ampersand and the quote become XML entities and the other characters stay. In
    // url the blank, #, ampersand, quote and é are all percent-encoded, é as its UTF-8 bytes C3
    // A9, which leaves nothing for XML to escape.
    WriteAll(Release(QStringLiteral("Plugins/a b#&\"é.dll")), "odd");
    Publish({QStringLiteral("Planner"), false, QStringLiteral("/files/")});
    const QString text = QString::fromUtf8(ReadAll(manifestPath));
    // arg() fills the lowest-numbered place marker, here %1. It would also take %20, %22, %23 and
    // %26 for markers, so a second arg() on this string would spoil the expected URL.
    EXPECT_TRUE(text.contains(QStringLiteral("<File save=\"Plugins/a b#&amp;&quot;é.dll\" hash=\"%1\" "
                                             "url=\"/files/Plugins/a%20b%23%26%22%C3%A9.dll\"")
                                  .arg(FileHashText(Release(QStringLiteral("Plugins/a b#&\"é.dll"))))))
        << text.toStdString();
}

TEST_F(ManifestPublisher, MakesANewCatalogueOnlyForANamedProduct)
{
    QFile::remove(manifestPath);
    try {
        Publish({});
        ADD_FAILURE() << "made a catalogue without a product";
    } catch (const TError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("There is no manifest \"%1\"; name the product its files join "
                                 "with --product to make it.")
                      .arg(manifestPath));
    }
    EXPECT_FALSE(QFileInfo::exists(manifestPath));

    // Without a manifest all six release files are new. The two updater programs become update
    // entries, which FindUpdateEntries() must find, and the other four join Planner, the
    // Portuguese script included.
    const TPublicationReport report = Publish({QStringLiteral("Planner")});
    EXPECT_EQ(report.added.size(), 6);
    EXPECT_EQ(Listed(Install()), QStringList());
    EXPECT_TRUE(FindUpdateEntries(Manifest()).has_value());
}

TEST_F(ManifestPublisher, RefusesToSignAnEntryWithoutSha256OrSize)
{
    const test::MinisignKey maker;
    // Config/gone.ini has no release file to take a sha256 or size from, so signing is refused,
    // the manifest keeps its bytes and no signature appears. The second field of the request turns
    // on pruning; with it the entry is dropped and the rest can be signed.
    WriteAll(manifestPath,
             QByteArray(Skeleton).replace("save=\"Config/user.ini\"", "save=\"Config/gone.ini\""));
    const QByteArray before = ReadAll(manifestPath);
    try {
        Publish({}, TSigning{{maker.SecretKeyFile(), {}}, {}});
        ADD_FAILURE() << "signed";
    } catch (const TError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral(
            "Not signed: these entries have no sha256 or size, as their files are gone, and every keyed "
            "updater would refuse the manifest: Config/gone.ini.")))
            << error.Message().toStdString();
    }
    EXPECT_EQ(ReadAll(manifestPath), before);
    EXPECT_FALSE(QFileInfo::exists(manifestPath + QStringLiteral(".minisig")));
    Publish({QString(), true}, TSigning{{maker.SecretKeyFile(), {}}, {}});
    EXPECT_TRUE(QFileInfo::exists(manifestPath + QStringLiteral(".minisig")));
}

TEST_F(ManifestPublisher, DropsEntriesOfGoneFilesOnlyWhenPruning)
{
    QFile::remove(Release(QStringLiteral("Scripts/pt/planner.lua")));
    QFile::remove(Release(QStringLiteral("updater.exe")));
    // The request names no product, so radar.dll has none to join and is reported as left out. The
    // two entries without files are reported in manifest order, the update entry first, and stay
    // until the pruning run drops the same two.
    const TPublicationReport kept = Publish({});
    EXPECT_EQ(kept.missing,
              (QStringList{QStringLiteral("updater.exe"), QStringLiteral("Scripts/pt/planner.lua")}));
    EXPECT_EQ(kept.leftOut, QStringList{QStringLiteral("Plugins/radar.dll")});
    EXPECT_TRUE(ReadAll(manifestPath).contains("Scripts/pt/planner.lua"));

    const TPublicationReport pruned = Publish({QString(), true});
    EXPECT_EQ(pruned.pruned, kept.missing);
    const QString text = QString::fromUtf8(ReadAll(manifestPath));
    EXPECT_FALSE(text.contains(QStringLiteral("pt/planner.lua")));
    EXPECT_FALSE(text.contains(QStringLiteral("/self/updater.exe")));
    // The product stays, empty; no blank line is left where the entry was.
    EXPECT_TRUE(text.contains(QStringLiteral("info=\"Planeja&#09;rotas.\" />\n"))) << text.toStdString();
}

TEST_F(ManifestPublisher, RefusesBadInputAndLeavesTheManifestAsItWas)
{
    QTemporaryDir elsewhere;
    WriteAll(elsewhere.filePath(QStringLiteral("secret")), "not for publishing");
    // The changes are functions because they have to run after SetUp() has restored the fixture
    // for their case. Config/../../x.ini goes down one folder and up two, ending beside the
    // release folder. Column 21 in the parse error is the end of the two opening tags, 11 + 10
    // characters long.
    const struct {
        const char *name;
        std::function<void()> arrange;
        QString error;
    } cases[] = {
        {"an entry leading out of the folder",
         [&] {
             WriteAll(manifestPath, QByteArray(Skeleton).replace("Config/user.ini", "Config/../../x.ini"));
         },
         QStringLiteral("The entry with save=\"Config/../../x.ini\" leads out of the release folder.")},
        {"a file linked from outside",
         [&] {
             QFile::remove(Release(QStringLiteral("Plugins/radar.dll")));
             QFile::link(elsewhere.filePath(QStringLiteral("secret")),
                         Release(QStringLiteral("Plugins/radar.dll")));
         },
         QStringLiteral("The release file %1 leads out of the release folder.")
             .arg(Release(QStringLiteral("Plugins/radar.dll")))},
        {"a file name the updater refuses",
         [&] { WriteAll(Release(QStringLiteral("Plugins/a:b.dll")), "x"); },
         QStringLiteral("The release file %1 has a name the updater refuses to write.")
             .arg(Release(QStringLiteral("Plugins/a:b.dll")))},
        {"a manifest that does not parse", [&] { WriteAll(manifestPath, "<Catalogue><Products>"); },
         QStringLiteral("The manifest \"%1\" is not XML: Start-end tags mismatch at line 1, column 21")
             .arg(manifestPath)},
        {"not a catalogue manifest",
         [&] { WriteAll(manifestPath, "<QuorvatinUpdate><PR0/></QuorvatinUpdate>"); },
         QStringLiteral("The manifest \"%1\" is a bot manifest, not a catalogue manifest.")
             .arg(manifestPath)},
        {"an entry without save",
         [&] { WriteAll(manifestPath, QByteArray(Skeleton).replace("save=\"Config/user.ini\"", "")); },
         QStringLiteral("Manifest format error: element \"File\" has no attribute \"save\"")},
        {"no release folder", [&] { QDir(release.path()).removeRecursively(); },
         QStringLiteral("The release folder %1 does not exist.").arg(release.path())},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        SetUp();
        entry.arrange();
        // Read after the case has made its change, as several cases replace the manifest
        // themselves.
        const QByteArray before = ReadAll(manifestPath);
        try {
            // Pruning is on, so the entry that leads out of the folder must be refused and not
            // quietly dropped as one whose file is gone.
            Publish({QStringLiteral("Planner"), true});
            ADD_FAILURE() << "published";
        } catch (const TError &error) {
            EXPECT_EQ(error.Message(), entry.error);
        }
        EXPECT_EQ(ReadAll(manifestPath), before);
        // A refused run may leave neither a temporary file nor a signature beside the manifest.
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("updater.xml")});
        // Clears away what a case planted. If the link at Plugins/radar.dll stayed, the next
        // SetUp() would write through it into the file outside the release folder.
        QDir(release.path()).removeRecursively();
    }
}

TEST_F(ManifestPublisher, LeavesTheManifestOutOfTheFilesWhenItLiesInTheFolder)
{
    // Manifest and signature now lie among the release files. An entry for the manifest could not
    // hold its own hash, since writing the hash would change the file, so radar.dll alone may
    // count as new.
    const QString inside = Release(QStringLiteral("updater.xml"));
    WriteAll(inside, Skeleton);
    WriteAll(inside + QStringLiteral(".minisig"), "old signature");
    const TPublicationReport report =
        PublishManifest(TManifestKind::Catalogue, release.path(), inside, {QStringLiteral("Planner")});
    EXPECT_EQ(report.added, QStringList{QStringLiteral("Plugins/radar.dll")});
}

TEST_F(ManifestPublisher, SignsWithMinisignSoThatMinisignAndTheUpdaterVerify)
{
    const test::MinisignKey maker;
    Publish({}, TSigning{{maker.SecretKeyFile(), {}}, 30});
    const QString publicKey = maker.PublicKeyLine();
    // Given no signature path, minisign looks beside the manifest for its name with .minisig
    // added, so this also checks where the signature was put.
    EXPECT_TRUE(test::RunMinisign(
        {QStringLiteral("-V"), QStringLiteral("-P"), publicKey, QStringLiteral("-m"), manifestPath}));
    const TMinisignVerification verification =
        VerifyMinisign(*ParseMinisignPublicKey(publicKey), ReadAll(manifestPath),
                       ReadAll(manifestPath + QStringLiteral(".minisig")));
    EXPECT_EQ(verification.check, TSignatureCheck::Verified);
    // The comment says what was signed, and until when it is current.
    const QStringList fields = verification.trustedComment.split(u' ');
    // The indexes and offsets below rely on these four fields. sliced(10) skips "timestamp:" and
    // sliced(8) the eight characters before the end time, which lies 30 days, or 30 * 86400 =
    // 2592000 seconds, after signing. The tolerance of 60 seconds covers the time the test takes.
    ASSERT_EQ(fields.size(), 4) << verification.trustedComment.toStdString();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_NEAR(fields[0].sliced(10).toLongLong(), now, 60);
    EXPECT_EQ(fields.mid(1, 2),
              (QStringList{QStringLiteral("file:/updater.xml"), QStringLiteral("kind:catalogue")}));
    EXPECT_NEAR(fields[3].sliced(8).toLongLong(), now + 30 * 86400, 60);
    EXPECT_EQ(verification.timestamp, fields[0].sliced(10).toLongLong());

    // A key minisign cannot use signs nothing and changes nothing.
    const QByteArray manifest = ReadAll(manifestPath);
    const QByteArray signature = ReadAll(manifestPath + QStringLiteral(".minisig"));
    // With radar.dll changed there is something new to publish, so an unchanged manifest shows
    // that the failed signing held it back. A new manifest beside the old signature would no
    // longer verify.
    WriteAll(Release(QStringLiteral("Plugins/radar.dll")), "radar 2");
    EXPECT_THROW(
        Publish({QStringLiteral("Planner")}, TSigning{{outside.filePath(QStringLiteral("no.key")), {}}, {}}),
        TError);
    EXPECT_EQ(ReadAll(manifestPath), manifest);
    EXPECT_EQ(ReadAll(manifestPath + QStringLiteral(".minisig")), signature);
}
} // namespace
