// A window built with the maker's key: manifests are read only with the
// maker's valid, fresh signature and a sha256 on every file entry, and a
// file is put in place only with the bytes its sha256 names. Signatures are
// made by Debian's minisign.
#include "manifest/ServerDocuments.h"
#include "platform/FileNameCase.h"
#include "support/FileHashes.h"
#include "support/MinisignKey.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString Tools = QStringLiteral("Tools");
// The length matters too: these are 21 bytes, the size that signed entries name and that the
// download tests measure against.
const QByteArray NewDll = "the maker's new a.dll";
const QByteArray OldDll = "old a.dll";

// Builds a catalogue with the single product Tools and its single file a.dll. The hash, sha256 and
// size all come from the same content, so the entry is consistent in itself whatever content is
// passed. Without withSha256 both the sha256 and the size are left out.
QByteArray Catalogue(const QByteArray &content, bool withSha256 = true)
{
    const QByteArray sha256 = withSha256 ? " sha256=\"" + Sha256Of(content).toUtf8() + "\" size=\"" +
                                               QByteArray::number(content.size()) + "\""
                                         : QByteArray();
    return "<C><Products><P language=\"en\" name=\"Tools\" info=\"\"><File save=\"a.dll\" hash=\"" +
           HashTextOf(content) + "\" url=\"/a.dll\"" + sha256 + "/></P></Products></C>";
}

// Makes the trusted comment for a catalogue signature. Only the order of the times matters to the
// tests: 1000 is older than the usual 2000, and 3000 is newer.
QString Stamp(qint64 seconds)
{
    return ManifestComment(CatalogueManifestPath, QStringLiteral("catalogue"), seconds);
}

// Starts each test with an old a.dll in the program's folder, the new one on the catalogue host
// and a signed bot manifest. The catalogue manifest is left to the test, which has to serve it
// before it opens a window.
class SignedManifests : public ::testing::Test {
protected:
    SignedManifests()
    {
        servers.program.manifestKey = maker.PublicKeyLine();
        servers.program.WriteFile(QStringLiteral("a.dll"), OldDll);
        // This manifest names no product, so the bot adds nothing to the list. It still has to be
        // signed, because a refused bot manifest shows a box and keeps the catalogue's products
        // out of the list.
        const QByteArray bot = "<Bot/>";
        servers.ServeBotManifest(bot);
        servers.bot.Serve(SignaturePath(BotManifestPath),
                          Route::Ok(maker.SignManifest(bot, BotManifestPath, QStringLiteral("bot"), 2000)));
        servers.catalogue.Serve("/a.dll", Route::Ok(NewDll));
    }

    // An empty signature stands for a missing one: its path then answers 404.
    void ServeCatalogue(const QByteArray &manifest, const QByteArray &signature)
    {
        servers.ServeCatalogue(manifest);
        servers.catalogue.Serve(SignaturePath(CatalogueManifestPath),
                                signature.isEmpty() ? Route::Status(404) : Route::Ok(signature));
    }
    // Signs exactly the bytes it serves. The default time equals the bot manifest's.
    void ServeSignedCatalogue(const QByteArray &manifest, qint64 signedAt = 2000)
    {
        ServeCatalogue(manifest, maker.Sign(manifest, MinisignKey::Kind::Prehashed, Stamp(signedAt)));
    }

    // Joins the boxes, one to a line, both to search for a reason in any of them and to explain a
    // failed check.
    QString BoxTexts() const
    {
        QString texts;
        for (const TMessageBoxRequest &box : servers.program.boxes.shown)
            texts += box.text + u'\n';
        return texts;
    }

    // The signature is looked for beside its manifest, so "/updater.xml" gives
    // "/updater.xml.minisig".
    static QByteArray SignaturePath(const QString &manifestPath)
    {
        return (manifestPath + QStringLiteral(".minisig")).toUtf8();
    }

    const MinisignKey maker;
    // The program is never given this key, so its signatures are well formed but not the maker's.
    const MinisignKey stranger;
    ProductServers servers;
};

TEST_F(SignedManifests, TheMakersManifestsAreReadAndTheirFilesArrive)
{
    ServeSignedCatalogue(Catalogue(NewDll));
    const auto form = servers.Open();
    // Choosing the product runs the check. a.dll is listed because the copy on disk holds OldDll,
    // whose hash is not the one in the manifest.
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
    // The forged bytes have the CRC-32 of NewDll, so this manifest carries the same hash as the
    // real one. It differs in sha256 and in size, 11 bytes (7 and the 4 added) instead of 21.
    const QByteArray forged = Catalogue(WithCrc32Of("MZ evil", NewDll));
    // The time is kept in the trusted comment, which minisign covers with a second signature.
    // Moving it from 3000 to 4000 leaves the manifest's own signature valid, so only a check of
    // that second one can notice.
    QByteArray recommented = maker.Sign(manifest, MinisignKey::Kind::Prehashed, Stamp(3000));
    recommented.replace("timestamp:3000", "timestamp:4000");
    // Each reason is a part of the text the box must show. Cases that are not about age are
    // stamped 3000, later than the 2000 already read, so that they cannot be refused for being
    // old. The expired one has a fourth argument to ManifestComment, the end of its validity in
    // Unix seconds, which the box writes out as a UTC time.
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
        {"signed by an older tool", manifest, maker.Sign(manifest), "with a current varnix-publish"},
        {"signed as the bot manifest", manifest,
         maker.SignManifest(manifest, BotManifestPath, QStringLiteral("bot")),
         "was signed as /update/zoz/updater.xml (bot)"},
        {"expired", manifest,
         maker.Sign(manifest, MinisignKey::Kind::Prehashed,
                    ManifestComment(CatalogueManifestPath, QStringLiteral("catalogue"), 3000, 1767225600)),
         "expired on 2026-01-01 00:00 UTC: the maker's newer manifests may be held back on the way. Check "
         "your "
         "network connection, or contact the maker"},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each round first opens a window on a good manifest, so that Tools can be chosen and the
        // time 2000 is on record. The rounds share one program folder, so a manifest of the same
        // time has to be accepted again, and the 3000 of a refused one must not be remembered, or
        // the next round's 2000 would count as older.
        ServeSignedCatalogue(manifest);
        const auto form = servers.Open();
        // Swapped only after the window has opened, so the refusal comes from the check that
        // Choose starts and not from loading the list.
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
    // -1 means that no entry has this name.
    EXPECT_EQ(IndexOf(*form, Tools), -1);
    EXPECT_TRUE(BoxTexts().contains(QLatin1String("The manifest /updater.xml is not signed by the maker")))
        << BoxTexts().toStdString();
}

// A network that swaps two of the maker's manifests: the catalogue served
// at the bot manifest's path is refused for what it was signed as, and its
// time is not kept for the bot manifest, whose own earlier one is read.
TEST_F(SignedManifests, OneOfTheMakersManifestsServedInPlaceOfAnotherIsRefused)
{
    const QByteArray catalogue = Catalogue(NewDll);
    ServeSignedCatalogue(catalogue, 2000);
    // The catalogue's bytes and signature are both genuine here. Only the path and role in the
    // trusted comment tell that they do not belong at this address.
    servers.ServeBotManifest(catalogue);
    servers.bot.Serve(
        SignaturePath(BotManifestPath),
        Route::Ok(maker.SignManifest(catalogue, CatalogueManifestPath, QStringLiteral("catalogue"), 2000)));
    {
        const auto form = servers.Open();
        // The catalogue at its own path is good, yet it is not listed, because a failed bot
        // manifest ends the loading before it.
        EXPECT_EQ(IndexOf(*form, Tools), -1);
        EXPECT_TRUE(BoxTexts().contains(QLatin1String(
            "The manifest /update/zoz/updater.xml was signed as /updater.xml (catalogue), not as the bot "
            "manifest /update/zoz/updater.xml that was asked for.")))
            << BoxTexts().toStdString();
    }
    // "zoz" is part of the bot manifest's path, so finding it in this file would mean that a time
    // had been stored for that manifest.
    EXPECT_FALSE(servers.program.ReadFile(QStringLiteral("Settings/manifestTimestamps.txt")).contains("zoz"));

    const QByteArray bot = "<Bot/>";
    servers.ServeBotManifest(bot);
    // 1000 is older than the 2000 of the swapped catalogue. Had that time been kept for the bot
    // manifest's path, this one would be refused as older than one already read.
    servers.bot.Serve(SignaturePath(BotManifestPath),
                      Route::Ok(maker.SignManifest(bot, BotManifestPath, QStringLiteral("bot"), 1000)));
    servers.program.boxes.shown.clear();
    const auto form = servers.Open();
    EXPECT_NE(IndexOf(*form, Tools), -1);
    EXPECT_TRUE(servers.program.boxes.shown.empty()) << BoxTexts().toStdString();
}

// The maker's tool puts the new signature in place just before the new
// manifest: a manifest fetched in between is fetched once more.
TEST_F(SignedManifests, ANewSignatureMetByTheOldManifestIsFetchedOnceMore)
{
    const QByteArray older = Catalogue(NewDll);
    const QByteArray newer = Catalogue("the maker's newest a.dll");
    ServeSignedCatalogue(older, 2000);
    const auto form = servers.Open();
    // Counts requests for the manifest itself. The path has to match in full, so requests for its
    // signature are left out.
    const auto manifestRequests = [&] {
        int count = 0;
        for (const RecordedRequest &request : servers.catalogue.Requests())
            count += request.path == CatalogueManifestPath.toUtf8();
        return count;
    };
    const QByteArray newSignature = maker.Sign(newer, MinisignKey::Kind::Prehashed, Stamp(3000));

    // The first fetch gets the old manifest, which does not fit the new signature, and the second
    // gets the new one, which does.
    servers.catalogue.ServeInTurn(CatalogueManifestPath.toUtf8(), {Route::Ok(older), Route::Ok(newer)});
    servers.catalogue.Serve(SignaturePath(CatalogueManifestPath), Route::Ok(newSignature));
    // Opening the window has fetched the manifest too, so only the difference from here on counts.
    int before = manifestRequests();
    Choose(*form, IndexOf(*form, Tools));
    EXPECT_EQ(manifestRequests() - before, 2);
    EXPECT_EQ(RowTexts(*form), QStringList{QStringLiteral("a.dll")});
    EXPECT_TRUE(servers.program.boxes.shown.empty()) << BoxTexts().toStdString();

    // A manifest that never fits its signature is reported after the second.
    servers.catalogue.Serve(CatalogueManifestPath.toUtf8(), Route::Ok(older));
    before = manifestRequests();
    Controls(*form).btnCheck->click();
    // Two again, although the manifest still does not fit: there is one further fetch and no
    // endless retry.
    EXPECT_EQ(manifestRequests() - before, 2);
    EXPECT_TRUE(RowTexts(*form).isEmpty());
    // The boxes were empty just before this click, so the one counted here is its own.
    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_TRUE(BoxTexts().contains(QLatin1String("it was changed after signing")))
        << BoxTexts().toStdString();
}

// Save paths that name what the updater keeps for itself are passed over;
// names that differ only in letter case are two files where the file
// system tells them apart, and both arrive.
TEST_F(SignedManifests, ProductFilesNeverTakeTheUpdatersOwnNames)
{
    const QByteArray timestamps = "forged timestamps";
    // Every entry has the right hash, sha256 and size for its content, so only the save name can
    // be a reason to pass it over.
    const auto entry = [](const char *save, const char *url, const QByteArray &content) {
        return "<File save=\"" + QByteArray(save) + "\" hash=\"" + HashTextOf(content) + "\" url=\"" +
               QByteArray(url) + "\" sha256=\"" + Sha256Of(content).toUtf8() + "\" size=\"" +
               QByteArray::number(content.size()) + "\"/>";
    };
    // The second path varies the folder's letter case and ends it with a dot, which Windows drops,
    // so there it names the Settings folder as well. The third is the name under which a download
    // of a.dll would be kept until it is complete.
    const QByteArray manifest =
        "<C><Products><P language=\"en\" name=\"Tools\" info=\"\">" +
        entry("Settings/manifestTimestamps.txt", "/t", timestamps) +
        entry("SETTINGS./updaterConfig.xml", "/t", timestamps) +
        entry("a.dll.download-part", "/t", timestamps) + entry("varnix-updater", "/t", timestamps) +
        entry("Upper.txt", "/upper", "upper") + entry("upper.txt", "/lower", "lower") + "</P></Products></C>";
    servers.catalogue.Serve("/upper", Route::Ok("upper"));
    servers.catalogue.Serve("/lower", Route::Ok("lower"));
    // The content for the reserved names is really served. If one of them were taken after all,
    // the file would arrive and the checks below would see it.
    servers.catalogue.Serve("/t", Route::Ok(timestamps));
    ServeSignedCatalogue(manifest);
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Tools));
    // Asked of the folder itself, since letter case depends on the file system and not just on the
    // platform.
    const bool namesIgnoreCase = FileNamesIgnoreCase(servers.program.Folder());
    EXPECT_EQ(RowTexts(*form), (QStringList{QStringLiteral("Upper.txt"), QStringLiteral("upper.txt")}));

    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);
    EXPECT_TRUE(servers.program.boxes.shown.empty()) << BoxTexts().toStdString();
    // Compared by content and not by absence, because the updater writes a file of this name
    // itself.
    EXPECT_NE(servers.program.ReadFile(QStringLiteral("Settings/manifestTimestamps.txt")), timestamps);
    EXPECT_FALSE(QFileInfo::exists(servers.program.PathOf(QStringLiteral("a.dll.download-part"))));
    EXPECT_FALSE(QFileInfo::exists(servers.program.PathOf(QStringLiteral("varnix-updater"))));
    // Placed after the checks that hold on any file system. Where case is ignored, the two files
    // would overwrite each other and the rest could not hold.
    if (namesIgnoreCase)
        GTEST_SKIP() << "this file system takes both names for one file";
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Upper.txt")), "upper");
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("upper.txt")), "lower");
    EXPECT_TRUE(RowTexts(*form).isEmpty()) << "nothing is listed again";
}

// An address that is no path on the catalogue host is never fetched from
// anywhere; one with characters a path may not hold arrives encoded.
TEST_F(SignedManifests, FileAddressesArePathsOnTheManifestsHost)
{
    // Answers any path with the right bytes, so a request sent here by mistake would even pass the
    // sha256 check. The record of requests is what shows that none was made.
    LoopbackHttpServer elsewhere;
    elsewhere.ServeUnlisted(Route::Ok(NewDll));
    const QByteArray stolen = "@" + elsewhere.Host().toUtf8() + "/a.dll";
    const auto entry = [&](const char *save, const QByteArray &url) {
        return "<File save=\"" + QByteArray(save) + "\" hash=\"" + HashTextOf(NewDll) + "\" url=\"" + url +
               "\" sha256=\"" + Sha256Of(NewDll).toUtf8() + "\" size=\"" + QByteArray::number(NewDll.size()) +
               "\"/>";
    };
    ServeSignedCatalogue("<C><Products><P language=\"en\" name=\"Tools\" info=\"\">" +
                         entry("a.dll", stolen) + entry("b.dll", "/files/b c#1.dll") + "</P></Products></C>");
    // The space becomes %20 and the # becomes %23. Left as it is, the # would begin a fragment and
    // the server would be asked for a path that ends at "/files/b c".
    servers.catalogue.Serve("/files/b%20c%231.dll", Route::Ok(NewDll));
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Tools));
    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);

    EXPECT_TRUE(elsewhere.Requests().empty());
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("a.dll")), OldDll);
    // The refused address of a.dll does not stop the file after it.
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("b.dll")), NewDll);
    EXPECT_TRUE(BoxTexts().contains(
        QStringLiteral("Its address \"%1\" is not a path on the server.").arg(QString::fromUtf8(stolen))))
        << BoxTexts().toStdString();
}

// Four bytes give any file of its length the CRC-32 the manifest names;
// its sha256 still keeps it out, and the old file stays.
TEST_F(SignedManifests, AFileWithTheRightCrc32ButOtherBytesIsNotPutInPlace)
{
    ServeSignedCatalogue(Catalogue(NewDll));
    // "MZ evil" is padded with spaces to 17 bytes, and the 4 bytes that set the CRC-32 bring it to
    // the 21 of NewDll.
    const QByteArray forged =
        WithCrc32Of(QByteArray("MZ evil").leftJustified(NewDll.size() - 4, ' '), NewDll);
    // With the sizes equal, the size check cannot be what keeps the file out, and only the sha256
    // is left to do it.
    ASSERT_EQ(forged.size(), NewDll.size());
    servers.catalogue.Serve("/a.dll", Route::Ok(forged));
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Tools));
    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);

    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("a.dll")), OldDll);
    EXPECT_TRUE(BoxTexts().contains(QLatin1String("a.dll: failed verification"))) << BoxTexts().toStdString();
    // The file stays listed, since the copy on disk is still the old one.
    EXPECT_EQ(RowTexts(*form), QStringList{QStringLiteral("a.dll")});
}

// A server that lies about a file's length fills no disk: an announced
// length other than the signed size is refused before a byte is written,
// and a body that runs past it is cut off there. Neither leaves a part.
TEST_F(SignedManifests, NoMoreThanTheSignedSizeIsEverWritten)
{
    // Starts with the right 21 bytes, so nothing is wrong with the body until it runs past the
    // signed size by 3 MiB.
    const QByteArray flood = NewDll + QByteArray(3 * 1024 * 1024, 'x');
    // The first two cases announce a length, 2^40 or 3 bytes, that can be compared with the 21
    // signed bytes before the body is read. The other two announce none, so the excess shows only
    // by counting what arrives.
    const struct {
        const char *name;
        Route route;
        QString failure;
    } cases[] = {
        {"a terabyte announced", Route::Announcing(qint64{1} << 40, flood),
         QStringLiteral("a.dll: The server announced 1099511627776 bytes for a file of %1 bytes.")
             .arg(NewDll.size())},
        {"announced short, more sent", Route::Announcing(3, flood),
         QStringLiteral("a.dll: The server announced 3 bytes for a file of %1 bytes.").arg(NewDll.size())},
        {"chunked, more sent", Route::Chunked(flood),
         QStringLiteral("a.dll: The server sent more than the file's %1 bytes.").arg(NewDll.size())},
        {"no length, more sent", Route::NoLength(flood),
         QStringLiteral("a.dll: The server sent more than the file's %1 bytes.").arg(NewDll.size())},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        ServeSignedCatalogue(Catalogue(NewDll));
        servers.catalogue.Serve("/a.dll", entry.route);
        const auto form = servers.Open();
        servers.program.boxes.shown.clear();
        Choose(*form, IndexOf(*form, Tools));
        QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);

        EXPECT_TRUE(BoxTexts().contains(entry.failure)) << BoxTexts().toStdString();
        EXPECT_EQ(servers.program.ReadFile(QStringLiteral("a.dll")), OldDll);
        // A download in progress has two files, the part and its .id, and both have to be gone.
        EXPECT_FALSE(QFileInfo::exists(servers.program.PathOf(QStringLiteral("a.dll.download-part"))));
        EXPECT_FALSE(QFileInfo::exists(servers.program.PathOf(QStringLiteral("a.dll.download-part.id"))));
    }
}
} // namespace
