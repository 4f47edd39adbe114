// A window built with the maker's key: manifests are read only with the
// maker's valid, fresh signature and a sha256 on every file entry, and a
// file is put in place only with the bytes its sha256 names. Signatures are
// made by Debian's minisign.
#include "manifest/ServerDocuments.h"
#include "support/FileHashes.h"
#include "support/MinisignKey.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString Tools = QStringLiteral("Tools");
const QByteArray NewDll = "the maker's new a.dll";
const QByteArray OldDll = "old a.dll";

QByteArray Catalogue(const QByteArray &content, bool withSha256 = true)
{
    const QByteArray sha256 = withSha256 ? " sha256=\"" + Sha256Of(content).toUtf8() + "\"" : QByteArray();
    return "<C><Products><P language=\"en\" name=\"Tools\" info=\"\"><File save=\"a.dll\" hash=\"" +
           HashTextOf(content) + "\" url=\"/a.dll\"" + sha256 + "/></P></Products></C>";
}

QString Stamp(qint64 seconds) { return QStringLiteral("timestamp:%1\tfile:updater.xml").arg(seconds); }

class SignedManifests : public ::testing::Test {
protected:
    SignedManifests()
    {
        servers.program.manifestKey = maker.PublicKeyLine();
        servers.program.WriteFile(QStringLiteral("a.dll"), OldDll);
        const QByteArray bot = "<Bot/>";
        servers.ServeBotManifest(bot);
        servers.bot.Serve(SignaturePath(BotManifestPath),
                          Route::Ok(maker.Sign(bot, MinisignKey::Kind::Prehashed, Stamp(2000))));
        servers.catalogue.Serve("/a.dll", Route::Ok(NewDll));
    }

    void ServeCatalogue(const QByteArray &manifest, const QByteArray &signature)
    {
        servers.ServeCatalogue(manifest);
        servers.catalogue.Serve(SignaturePath(CatalogueManifestPath),
                                signature.isEmpty() ? Route::Status(404) : Route::Ok(signature));
    }
    void ServeSignedCatalogue(const QByteArray &manifest, qint64 signedAt = 2000)
    {
        ServeCatalogue(manifest, maker.Sign(manifest, MinisignKey::Kind::Prehashed, Stamp(signedAt)));
    }

    QString BoxTexts() const
    {
        QString texts;
        for (const MessageBoxRequest &box : servers.program.boxes.shown)
            texts += box.text + u'\n';
        return texts;
    }

    static QByteArray SignaturePath(const QString &manifestPath)
    {
        return (manifestPath + QStringLiteral(".minisig")).toUtf8();
    }

    const MinisignKey maker;
    const MinisignKey stranger;
    ProductServers servers;
};

TEST_F(SignedManifests, TheMakersManifestsAreReadAndTheirFilesArrive)
{
    ServeSignedCatalogue(Catalogue(NewDll));
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Tools));
    EXPECT_EQ(RowTexts(*form), QStringList{QStringLiteral("a.dll")});

    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("a.dll")), NewDll);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
    EXPECT_TRUE(servers.program.boxes.shown.empty()) << BoxTexts().toStdString();
}

// What a network between the user and the servers could serve once the
// window has read the maker's manifest: the check refuses it whole.
TEST_F(SignedManifests, AManifestTheMakerDidNotSignStopsTheCheck)
{
    const QByteArray manifest = Catalogue(NewDll);
    const QByteArray forged = Catalogue(WithCrc32Of("MZ evil", NewDll));
    QByteArray recommented = maker.Sign(manifest, MinisignKey::Kind::Prehashed, Stamp(3000));
    recommented.replace("timestamp:3000", "timestamp:4000");
    const struct {
        const char *name;
        QByteArray manifest;
        QByteArray signature;
        const char *reason;
    } cases[] = {
        {"no signature", manifest, {}, "is not signed by the maker"},
        {"another key's signature", manifest,
         stranger.Sign(manifest, MinisignKey::Kind::Prehashed, Stamp(3000)), "is not signed by the maker"},
        {"changed after signing", forged, maker.Sign(manifest, MinisignKey::Kind::Prehashed, Stamp(3000)),
         "is not signed by the maker"},
        {"legacy signature, changed after signing", forged,
         maker.Sign(manifest, MinisignKey::Kind::Legacy, Stamp(3000)), "is not signed by the maker"},
        {"trusted comment changed", manifest, recommented, "is not signed by the maker"},
        {"older than one read before", manifest,
         maker.Sign(manifest, MinisignKey::Kind::Prehashed, Stamp(1000)), "/updater.xml"},
        {"an entry without sha256", Catalogue(NewDll, false),
         maker.Sign(Catalogue(NewDll, false), MinisignKey::Kind::Prehashed, Stamp(3000)),
         "has no valid sha256"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        ServeSignedCatalogue(manifest);
        const auto form = servers.Open();
        ServeCatalogue(entry.manifest, entry.signature);
        servers.program.boxes.shown.clear();

        Choose(*form, IndexOf(*form, Tools));
        EXPECT_TRUE(RowTexts(*form).isEmpty());
        EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
        EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: error while checking for updates"));
        ASSERT_EQ(servers.program.boxes.shown.size(), 1u) << BoxTexts().toStdString();
        EXPECT_TRUE(BoxTexts().contains(QLatin1String(entry.reason))) << BoxTexts().toStdString();
        EXPECT_EQ(servers.program.ReadFile(QStringLiteral("a.dll")), OldDll);
    }
}

TEST_F(SignedManifests, AnUnsignedCatalogueOffersNoneOfItsProducts)
{
    ServeCatalogue(Catalogue(NewDll), {});
    const auto form = servers.Open();
    EXPECT_EQ(IndexOf(*form, Tools), -1);
    EXPECT_TRUE(BoxTexts().contains(QLatin1String("The manifest /updater.xml is not signed by the maker")))
        << BoxTexts().toStdString();
}

// Four bytes give any file the CRC-32 the manifest names; its sha256 still
// keeps it out, and the old file stays.
TEST_F(SignedManifests, AFileWithTheRightCrc32ButOtherBytesIsNotPutInPlace)
{
    ServeSignedCatalogue(Catalogue(NewDll));
    servers.catalogue.Serve("/a.dll", Route::Ok(WithCrc32Of("MZ evil", NewDll)));
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Tools));
    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);

    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("a.dll")), OldDll);
    EXPECT_TRUE(BoxTexts().contains(QLatin1String("a.dll: failed verification"))) << BoxTexts().toStdString();
    EXPECT_EQ(RowTexts(*form), QStringList{QStringLiteral("a.dll")});
}
} // namespace
