#include "publish/ManifestPublisher.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/ManifestXml.h"
#include "manifest/Utils.h"
#include "platform/Minisign.h"
#include "platform/Sha256.h"
#include "platform/TError.h"
#include "support/MinisignKey.h"
#include "support/QtPrinting.h"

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

class ManifestPublisher : public ::testing::Test {
protected:
    void SetUp() override
    {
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

    pugi::xml_document Manifest() const { return ParseManifest(QString::fromUtf8(ReadAll(manifestPath))); }

    // Every entry, as the updater reads it: local path below `folder` (or
    // the update file's name), hash and sha256.
    QStringList Entries(const QString &folder) const
    {
        const pugi::xml_document manifest = Manifest();
        QStringList entries;
        for (const pugi::xml_node entry : ChildElements(manifest.document_element().child("Updater")))
            entries << UpdateFileName(RequiredAttribute(entry, "url")) + u' ' +
                           RequiredAttribute(entry, "hash") + u' ' + RequiredAttribute(entry, "sha256");
        for (const pugi::xml_node product : ChildElements(ProductsElement(manifest))) {
            for (const pugi::xml_node entry : ChildElements(product))
                entries << QDir(folder).relativeFilePath(*CatalogueFileLocalPath(entry, folder)) + u' ' +
                               RequiredAttribute(entry, "hash") + u' ' + RequiredAttribute(entry, "sha256");
        }
        return entries;
    }

    // The product files a catalogue check of an installation in `folder`
    // would list.
    QStringList Listed(const QString &folder) const
    {
        const pugi::xml_document manifest = Manifest();
        QStringList listed;
        for (const pugi::xml_node product : ChildElements(ProductsElement(manifest))) {
            for (const pugi::xml_node entry : ChildElements(product)) {
                const QString local = *CatalogueFileLocalPath(entry, folder);
                if (LocalCopyDiffers(local, entry, "hash"))
                    listed << QDir(folder).relativeFilePath(local);
            }
        }
        return listed;
    }

    // An installation that is a copy of the release folder.
    QString Install() const
    {
        const QString folder = installation.path();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const char *path :
             {"Scripts/planner.lua", "Config/user.ini", "Scripts/pt/planner.lua", "Plugins/radar.dll"})
            WriteAll(folder + u'/' + QString::fromUtf8(path), ReadAll(Release(QString::fromUtf8(path))));
        return folder;
    }

    static QString Expected(const QString &path, const QString &releasePath)
    {
        return path + u' ' + FileHashText(releasePath) + u' ' + *FileSha256(releasePath);
    }

    QTemporaryDir release;
    QTemporaryDir outside;
    QTemporaryDir installation;
    const QString manifestPath = outside.filePath(QStringLiteral("updater.xml"));
};

TEST_F(ManifestPublisher, WritesTheHashesTheUpdaterComputesAndAddsNewFiles)
{
    const TPublicationReport report = PublishManifest(
        release.path(), manifestPath, {QStringLiteral("Planner"), false, QStringLiteral("/files/")});
    EXPECT_EQ(report.added, QStringList{QStringLiteral("Plugins/radar.dll")});
    EXPECT_EQ(report.updated.size(), 5);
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
    const pugi::xml_document manifest = Manifest();
    const pugi::xml_node added = ProductsElement(manifest).first_child().last_child();
    EXPECT_STREQ(added.attribute("url").value(), "/files/Plugins/radar.dll");
    // What was not published stays as it was.
    const QString text = QString::fromUtf8(ReadAll(manifestPath));
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- the maker's catalogue -->")));
    EXPECT_TRUE(text.contains(QStringLiteral("note=\"kept\""))) << text.toStdString();
    EXPECT_STREQ(ProductsElement(manifest).last_child().attribute("info").value(), "Planeja\trotas.");
    EXPECT_TRUE(text.contains(QStringLiteral("\n      <File save=\"Plugins/radar.dll\"")))
        << text.toStdString();

    EXPECT_EQ(Listed(Install()), QStringList());
}

TEST_F(ManifestPublisher, AChangedFileChangesExactlyItsEntry)
{
    PublishManifest(release.path(), manifestPath, {QStringLiteral("Planner")});
    const QString installed = Install();
    const QStringList before = Entries(release.path());
    WriteAll(Release(QStringLiteral("Plugins/radar.dll")), "radar 2");
    PublishManifest(release.path(), manifestPath, {QStringLiteral("Planner")});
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
}

TEST_F(ManifestPublisher, DropsEntriesOfGoneFilesOnlyWhenPruning)
{
    QFile::remove(Release(QStringLiteral("Scripts/pt/planner.lua")));
    QFile::remove(Release(QStringLiteral("updater.exe")));
    const TPublicationReport kept = PublishManifest(release.path(), manifestPath, {});
    EXPECT_EQ(kept.missing,
              (QStringList{QStringLiteral("updater.exe"), QStringLiteral("Scripts/pt/planner.lua")}));
    EXPECT_EQ(kept.leftOut, QStringList{QStringLiteral("Plugins/radar.dll")});
    EXPECT_TRUE(ReadAll(manifestPath).contains("Scripts/pt/planner.lua"));

    const TPublicationReport pruned = PublishManifest(release.path(), manifestPath, {QString(), true});
    EXPECT_EQ(pruned.pruned, kept.missing);
    const QString text = QString::fromUtf8(ReadAll(manifestPath));
    EXPECT_FALSE(text.contains(QStringLiteral("pt/planner.lua")));
    EXPECT_FALSE(text.contains(QStringLiteral("/self/updater.exe")));
    // The product stays, empty; no blank line is left where the entry was.
    EXPECT_TRUE(text.contains(QStringLiteral("info=\"Planeja&#09;rotas.\">\n    </Product>")))
        << text.toStdString();
}

TEST_F(ManifestPublisher, RefusesBadInputAndLeavesTheManifestAsItWas)
{
    QTemporaryDir elsewhere;
    WriteAll(elsewhere.filePath(QStringLiteral("secret")), "not for publishing");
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
         QStringLiteral(
             "The manifest \"%1\" cannot be read: XML parse error: Start-end tags mismatch at line 1, "
             "column 21")
             .arg(manifestPath)},
        {"not a catalogue manifest",
         [&] { WriteAll(manifestPath, "<QuorvatinUpdate><PR0/></QuorvatinUpdate>"); },
         QStringLiteral("Manifest format error: element \"Products\" is missing")},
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
        const QByteArray before = ReadAll(manifestPath);
        try {
            PublishManifest(release.path(), manifestPath, {QStringLiteral("Planner"), true});
            ADD_FAILURE() << "published";
        } catch (const TError &error) {
            EXPECT_EQ(error.Message(), entry.error);
        }
        EXPECT_EQ(ReadAll(manifestPath), before);
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("updater.xml")});
        QDir(release.path()).removeRecursively();
    }
}

TEST_F(ManifestPublisher, LeavesTheManifestOutOfTheFilesWhenItLiesInTheFolder)
{
    const QString inside = Release(QStringLiteral("updater.xml"));
    WriteAll(inside, Skeleton);
    WriteAll(inside + QStringLiteral(".minisig"), "old signature");
    const TPublicationReport report = PublishManifest(release.path(), inside, {QStringLiteral("Planner")});
    EXPECT_EQ(report.added, QStringList{QStringLiteral("Plugins/radar.dll")});
}

TEST_F(ManifestPublisher, SignsWithMinisignSoThatMinisignAndTheUpdaterVerify)
{
    const test::MinisignKey maker;
    PublishManifest(release.path(), manifestPath, {}, maker.SecretKeyFile());
    const QString publicKey = maker.PublicKeyLine();
    EXPECT_TRUE(test::RunMinisign(
        {QStringLiteral("-V"), QStringLiteral("-P"), publicKey, QStringLiteral("-m"), manifestPath}));
    const TMinisignVerification verification =
        VerifyMinisign(*ParseMinisignPublicKey(publicKey), ReadAll(manifestPath),
                       ReadAll(manifestPath + QStringLiteral(".minisig")));
    EXPECT_EQ(verification.check, TSignatureCheck::Verified);
    EXPECT_TRUE(verification.trustedComment.contains(QStringLiteral("\tfile:updater.xml")))
        << verification.trustedComment.toStdString();
    EXPECT_TRUE(verification.timestamp.has_value());

    // A key minisign cannot use signs nothing and changes nothing.
    const QByteArray manifest = ReadAll(manifestPath);
    const QByteArray signature = ReadAll(manifestPath + QStringLiteral(".minisig"));
    WriteAll(Release(QStringLiteral("Plugins/radar.dll")), "radar 2");
    EXPECT_THROW(PublishManifest(release.path(), manifestPath, {QStringLiteral("Planner")},
                                 outside.filePath(QStringLiteral("no.key"))),
                 TError);
    EXPECT_EQ(ReadAll(manifestPath), manifest);
    EXPECT_EQ(ReadAll(manifestPath + QStringLiteral(".minisig")), signature);
}
} // namespace
