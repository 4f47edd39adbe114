/*
 * Checks the judgement passed on a fetched manifest: its signature, what the signed comment
 * claims, its signing time against the newest one accepted, and the sha256 and size of its file
 * entries. The fixture holds a signing key and a timestamp store in a temporary folder. A test
 * builds a small manifest, signs it, hands both to Judge, then looks at the verdict, its message
 * and the timestamp file. That file is the shared state to watch: an accepted signed manifest
 * leaves its time there, and a refused one must leave the file as it was.
 */
#include "manifest/ManifestTrust.h"
#include "manifest/ManifestTimestamps.h"
#include "support/MinisignKey.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;
using test::MinisignKey;

namespace {
const QString Sha = QString(64, u'a');
const QString Name = QStringLiteral("/updater.xml");

// Builds a catalogue with one updater entry and one product file. A null argument leaves sha256
// and size out altogether, while an empty one still writes sha256="", so a missing and an empty
// value can be tried apart. The updater's entry comes first in the text, so %1 takes the second
// parameter and %2 the first.
QByteArray Catalogue(const QString &fileSha256 = Sha, const QString &helperSha256 = Sha)
{
    const auto attribute = [](const QString &value) {
        return value.isNull() ? QString() : QStringLiteral(" sha256=\"%1\" size=\"1\"").arg(value);
    };
    return QStringLiteral("<Catalogue><Updater><E url=\"/u/updater.exe\" hash=\"1\"%1/></Updater>"
                          "<Products><P language=\"en\" name=\"A\" info=\"\">"
                          "<File save=\"a.dll\" hash=\"1\" url=\"/a.dll\"%2/></P></Products></Catalogue>")
        .arg(attribute(helperSha256), attribute(fileSha256))
        .toUtf8();
}

// Fixes the signing time in an otherwise correct catalogue comment, so that tests can put
// manifests in order or expect an exact time.
QByteArray Stamp(qint64 seconds)
{
    return test::ManifestComment(Name, QStringLiteral("catalogue"), seconds).toUtf8();
}

class ManifestTrust : public ::testing::Test {
protected:
    QString TimestampText() const
    {
        QFile file(TManifestTimestamps::FileIn(program.path()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    }

    QTemporaryDir program;
    // Takes its path from program, so it has to stay declared after it.
    TManifestTimestamps timestamps{TManifestTimestamps::FileIn(program.path())};
    const MinisignKey maker;
};

TEST_F(ManifestTrust, WithoutAKeyReadsEveryManifestAsBefore)
{
    const TManifestTrust trust(QString(), timestamps);
    EXPECT_FALSE(trust.SignaturesRequired());
    // Neither manifest would pass with a key: one has entries without sha256, the other is no XML.
    // Each is tried without a signature and with a junk one, and the missing timestamp file
    // afterwards shows that no time was taken from either.
    for (const QByteArray &manifest : {Catalogue(QString(), QString()), QByteArray("not even XML")}) {
        EXPECT_TRUE(trust.Judge(Name, TManifestKind::Catalogue, manifest, std::nullopt).accepted);
        EXPECT_TRUE(trust.Judge(Name, TManifestKind::Catalogue, manifest, QByteArray("junk")).accepted);
    }
    EXPECT_EQ(TimestampText(), QStringLiteral("<none>"));
}

TEST_F(ManifestTrust, AcceptsTheMakersSignedManifestsAndRemembersTheirTime)
{
    const TManifestTrust trust(maker.PublicKeyLine(), timestamps);
    EXPECT_TRUE(trust.SignaturesRequired());
    EXPECT_EQ(SignaturePath(Name), QStringLiteral("/updater.xml.minisig"));
    const QByteArray manifest = Catalogue();
    EXPECT_TRUE(trust
                    .Judge(Name, TManifestKind::Catalogue, manifest,
                           maker.SignManifest(manifest, Name, QStringLiteral("catalogue")))
                    .accepted);
    // SignManifest got no time here, so only the end of the line can be compared.
    EXPECT_TRUE(TimestampText().endsWith(QStringLiteral(" /updater.xml\n"))) << TimestampText().toStdString();

    // 4102444800 is 2100-01-01 00:00 UTC. It has to be no older than the time just remembered, or
    // the manifest would be refused as a replay before the legacy kind of signature had been shown
    // to pass. It also exceeds a signed 32-bit number, so a store that narrowed its times would
    // fail the check below.
    const QByteArray legacy =
        maker.Sign(manifest, MinisignKey::Kind::Legacy, QString::fromUtf8(Stamp(4102444800)));
    EXPECT_TRUE(trust.Judge(Name, TManifestKind::Catalogue, manifest, legacy).accepted);
    EXPECT_EQ(timestamps.Accepted(Name), 4102444800);
    // Fetched again, the same manifest is the same, not a replay.
    EXPECT_TRUE(trust.Judge(Name, TManifestKind::Catalogue, manifest, legacy).accepted);
}

TEST_F(ManifestTrust, RefusesWholeWhatTheMakerDidNotSign)
{
    const MinisignKey stranger;
    const QByteArray manifest = Catalogue();
    const QByteArray signature =
        maker.Sign(manifest, MinisignKey::Kind::Prehashed, QString::fromUtf8(Stamp(2000)));
    // Only the text of the trusted comment changes, by one second; the signature bytes stay as
    // they were. Minisign signs that comment too, so a time cannot be raised without the key.
    QByteArray changedComment = signature;
    changedComment.replace("timestamp:2000", "timestamp:2001");
    // The frame of each message below; %1 stays open until a row fills in its reason.
    const QString notSigned =
        QStringLiteral("The manifest /updater.xml is not signed by the maker (%1). Nothing "
                       "was listed or changed.");
    // Each row spoils one thing and keeps the rest good, so its message must name that one cause.
    // For example, "manifest changed after signing" passes a catalogue with a sha256 of b's along
    // with the signature made over a's. The last row has a matching manifest and signature, and
    // only the key, cut to 20 characters, is at fault.
    const struct {
        const char *name;
        QString key;
        QByteArray manifest;
        std::optional<QByteArray> signature;
        QString message;
    } cases[] = {
        {"no .minisig", maker.PublicKeyLine(), manifest, std::nullopt, notSigned.arg(u"it has no signature")},
        {"not a signature", maker.PublicKeyLine(), manifest, QByteArray("<html>404</html>"),
         notSigned.arg(u"its signature is malformed")},
        {"another key's signature", maker.PublicKeyLine(), manifest, stranger.Sign(manifest),
         notSigned.arg(u"it is signed with another key")},
        {"manifest changed after signing", maker.PublicKeyLine(), Catalogue(QString(64, u'b')), signature,
         notSigned.arg(u"it was changed after signing")},
        {"trusted comment changed", maker.PublicKeyLine(), manifest, changedComment,
         notSigned.arg(u"its signed comment was changed")},
        {"signed without a timestamp", maker.PublicKeyLine(), manifest,
         maker.Sign(manifest, MinisignKey::Kind::Prehashed, QStringLiteral("release 7")),
         notSigned.arg(u"its signature carries no timestamp")},
        {"the built-in key is malformed", maker.PublicKeyLine().left(20), manifest, signature,
         notSigned.arg(u"the updater's own key is malformed")},
    };
    // A known time goes in first. The shared signature carries 2000, so a refusal that still kept
    // its time would turn this line from 1000 into 2000 and fail the comparison at the end of the
    // loop.
    timestamps.Remember(Name, 1000);
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const TManifestTrust trust(entry.key, timestamps);
        const TManifestVerdict verdict =
            trust.Judge(Name, TManifestKind::Catalogue, entry.manifest, entry.signature);
        EXPECT_FALSE(verdict.accepted);
        EXPECT_EQ(verdict.message, entry.message);
        EXPECT_EQ(TimestampText(), QStringLiteral("1000 /updater.xml\n"));
    }
}

TEST_F(ManifestTrust, RefusesAReplayedOlderManifest)
{
    const TManifestTrust trust(maker.PublicKeyLine(), timestamps);
    const QByteArray older = Catalogue(QString(64, u'1'));
    const QByteArray newer = Catalogue(QString(64, u'2'));
    // Kept in a variable because the same bytes and signature are judged twice: accepted now, and
    // refused once the manifest signed at 2000 has been accepted.
    const QByteArray olderSignature =
        maker.Sign(older, MinisignKey::Kind::Prehashed, QString::fromUtf8(Stamp(1000)));
    ASSERT_TRUE(trust.Judge(Name, TManifestKind::Catalogue, older, olderSignature).accepted);
    ASSERT_TRUE(trust
                    .Judge(Name, TManifestKind::Catalogue, newer,
                           maker.Sign(newer, MinisignKey::Kind::Prehashed, QString::fromUtf8(Stamp(2000))))
                    .accepted);

    // The signature is as good as it was the first time. Only the remembered time has changed, so
    // 1000 against 2000 is the sole ground for refusing.
    const TManifestVerdict verdict = trust.Judge(Name, TManifestKind::Catalogue, older, olderSignature);
    EXPECT_FALSE(verdict.accepted);
    EXPECT_TRUE(
        verdict.message.startsWith(QStringLiteral("The manifest /updater.xml is older than one accepted "
                                                  "before")))
        << verdict.message.toStdString();
    EXPECT_EQ(timestamps.Accepted(Name), 2000);
    // Another manifest has a time of its own.
    const QString supplement = QStringLiteral("/quorvatinUpdater.xml");
    EXPECT_TRUE(trust
                    .Judge(supplement, TManifestKind::Supplement, older,
                           maker.SignManifest(older, supplement, QStringLiteral("supplement"), 1000))
                    .accepted);
}

// Each manifest is signed by the right key, under the right path and for its own kind, so a
// refusal can come only from its file entries.
TEST_F(ManifestTrust, WantsASha256AndASizeOnEveryFileEntryOfEachKind)
{
    const QString shaAttribute = QStringLiteral(" sha256=\"%1\" size=\"1\"").arg(Sha);
    // The first entry is complete and only the second varies, so a check that stopped at the first
    // one would wrongly accept the manifest. The second is named FILE1 and sits in another
    // product, which shows that numbered elements count as file entries too.
    const auto bot = [&](const QString &second) {
        return QStringLiteral(
                   "<R><PR0><PName Value=\"Q(ru)\"/><FILE SaveName=\"a\" Hash=\"1\" UrlName=\"a\"%1/></PR0>"
                   "<PR1><PName Value=\"Q(en)\"/><PNews Value=\"n\"/>"
                   "<FILE1 SaveName=\"{AppDir}/b\" Hash=\"1\" UrlName=\"b\"%2/></PR1></R>")
            .arg(shaAttribute, second)
            .toUtf8();
    };
    // Built like the bot manifest, with a complete first entry. Both entries have save="q", so the
    // message alone would not tell which was refused; the complete first one leaves only the
    // second.
    const auto supplement = [&](const QString &second) {
        return QStringLiteral("<S><Quorvatin><E language=\"ru\" save=\"q\" hash=\"1\" url=\"/q\"%1/>"
                              "<E language=\"en\" save=\"q\" hash=\"1\" url=\"/e\"%2/></Quorvatin></S>")
            .arg(shaAttribute, second)
            .toUtf8();
    };
    // The entry text does two jobs: it is what the message must quote, and when empty it means the
    // manifest must be accepted. The quoted text holds the element's name and its save attribute;
    // the updater's entry has no save, so its url stands there. A value that is present can still
    // be invalid: a sha256 in capitals or empty, a size of -1 or 0x10.
    const struct {
        const char *name;
        TManifestKind kind;
        QByteArray manifest;
        QString entry; // empty: accepted
        const char *missing = "sha256";
    } cases[] = {
        {"catalogue, all present", TManifestKind::Catalogue, Catalogue(), {}},
        {"catalogue product file without", TManifestKind::Catalogue, Catalogue(QString()),
         QStringLiteral("<File save=\"a.dll\">")},
        {"catalogue update entry without", TManifestKind::Catalogue, Catalogue(Sha, QString()),
         QStringLiteral("<E url=\"/u/updater.exe\">")},
        {"catalogue sha256 in capitals", TManifestKind::Catalogue, Catalogue(Sha.toUpper()),
         QStringLiteral("<File save=\"a.dll\">")},
        {"catalogue sha256 empty", TManifestKind::Catalogue, Catalogue(QStringLiteral("")),
         QStringLiteral("<File save=\"a.dll\">")},
        {"bot, all present", TManifestKind::Bot, bot(shaAttribute), {}},
        {"bot file entry without", TManifestKind::Bot, bot(QString()),
         QStringLiteral("<FILE1 SaveName=\"{AppDir}/b\">")},
        {"supplement, all present", TManifestKind::Supplement, supplement(shaAttribute), {}},
        {"supplement edition without", TManifestKind::Supplement, supplement(QString()),
         QStringLiteral("<E save=\"q\">")},
        {"not XML: left to the readers", TManifestKind::Catalogue, "<Catalogue", {}},
        {"bot file entry without size", TManifestKind::Bot, bot(QStringLiteral(" sha256=\"%1\"").arg(Sha)),
         QStringLiteral("<FILE1 SaveName=\"{AppDir}/b\">"), "size"},
        {"supplement size negative", TManifestKind::Supplement,
         supplement(QStringLiteral(" sha256=\"%1\" size=\"-1\"").arg(Sha)), QStringLiteral("<E save=\"q\">"),
         "size"},
        {"supplement size not decimal", TManifestKind::Supplement,
         supplement(QStringLiteral(" sha256=\"%1\" size=\"0x10\"").arg(Sha)),
         QStringLiteral("<E save=\"q\">"), "size"},
    };
    const TManifestTrust trust(maker.PublicKeyLine(), timestamps);
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        QFile::remove(TManifestTimestamps::FileIn(program.path()));
        const TManifestVerdict verdict =
            trust.Judge(Name, entry.kind, entry.manifest,
                        maker.SignManifest(entry.manifest, Name, ManifestKindName(entry.kind)));
        EXPECT_EQ(verdict.accepted, entry.entry.isEmpty());
        if (!entry.entry.isEmpty()) {
            EXPECT_EQ(verdict.message,
                      QStringLiteral("The manifest /updater.xml is signed, but its file entry %1 has "
                                     "no valid %2. Nothing was listed or changed.")
                          .arg(entry.entry, QString::fromLatin1(entry.missing)));
            EXPECT_EQ(TimestampText(), QStringLiteral("<none>"));
        }
    }
}
} // namespace

namespace {
// What the signed comment claims is judged before any byte of the
// manifest is read and before its time is kept: a manifest without any
// sha256 is refused for its claims, not for its entries.
TEST_F(ManifestTrust, RefusesAManifestSignedAsAnotherOneOrPastItsExpiry)
{
    const QByteArray manifest = Catalogue(QString(), QString());
    // Read once, before the table is built. One row uses it as its expiry, and by the time Judge
    // runs the clock shows this second or a later one, so an expiry equal to the present second
    // must already count as expired.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Expected where the signed comment does not give both a path and a kind. Giving the path
    // alone is not enough, as the second row shows.
    const QString republish =
        QStringLiteral("The manifest /updater.xml is signed without naming which manifest it is, as older "
                       "makers' tools signed. The maker must publish it again with a current varnix-publish. "
                       "Nothing was listed or changed.");
    // Messages are compared by their beginning, so a row can stop before text that changes with
    // each run, such as the date of an expiry set to now. In the row with a second path, the right
    // one comes first and the message names the added one: the last file field counts. 1767225600
    // is 2026-01-01 00:00 UTC.
    const struct {
        const char *name;
        QString comment;
        QString message; // what it starts with
    } cases[] = {
        {"minisign's own comment", {}, republish},
        {"a path but no kind", QStringLiteral("timestamp:3000 file:/updater.xml"), republish},
        {"the bot manifest served as the catalogue",
         test::ManifestComment(QStringLiteral("/update/zoz/updater.xml"), QStringLiteral("bot"), 3000),
         QStringLiteral(
             "The manifest /updater.xml was signed as /update/zoz/updater.xml (bot), not as the "
             "catalogue manifest /updater.xml that was asked for. Someone may be serving another of "
             "the maker's manifests in its place. Nothing was listed or changed.")},
        {"the right path, another kind", test::ManifestComment(Name, QStringLiteral("supplement"), 3000),
         QStringLiteral("The manifest /updater.xml was signed as /updater.xml (supplement)")},
        {"a second path",
         test::ManifestComment(Name, QStringLiteral("catalogue"), 3000) +
             QStringLiteral(" file:/quorvatinUpdater.xml"),
         QStringLiteral("The manifest /updater.xml was signed as /quorvatinUpdater.xml (catalogue)")},
        {"expired", test::ManifestComment(Name, QStringLiteral("catalogue"), 3000, 1767225600),
         QStringLiteral(
             "The manifest /updater.xml expired on 2026-01-01 00:00 UTC: the maker's newer "
             "manifests may be held back on the way. Check your network connection, or contact the "
             "maker if this goes on. Nothing was listed or changed.")},
        {"expiring this second", test::ManifestComment(Name, QStringLiteral("catalogue"), 3000, now),
         QStringLiteral("The manifest /updater.xml expired on ")},
        {"an expiry that is no time",
         test::ManifestComment(Name, QStringLiteral("catalogue"), 3000) + QStringLiteral("\texpires:soon"),
         QStringLiteral("The manifest /updater.xml carries a signed expiry \"soon\" that is no time.")},
    };
    const TManifestTrust trust(maker.PublicKeyLine(), timestamps);
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const TManifestVerdict verdict =
            trust.Judge(Name, TManifestKind::Catalogue, manifest,
                        maker.Sign(manifest, MinisignKey::Kind::Prehashed, entry.comment));
        EXPECT_FALSE(verdict.accepted);
        // The signature fits the bytes here, and it is the signed claims that are refused.
        // Fetching the same pair again would end the same way.
        EXPECT_FALSE(verdict.mayPassAgain);
        EXPECT_TRUE(verdict.message.startsWith(entry.message)) << verdict.message.toStdString();
        // Holds only if the claims are judged before the time is stored: the comments with time
        // 3000 would otherwise leave a line here.
        EXPECT_EQ(TimestampText(), QStringLiteral("<none>"));
    }

    // Blank-separated fields, and an expiry still to come.
    const QByteArray complete = Catalogue();
    // A minute ahead leaves room for a slow run. The "soon" row above puts a tab before its expiry
    // and this one a blank, so both have to separate fields.
    const QString fresh =
        QStringLiteral("timestamp:3000 file:/updater.xml kind:catalogue expires:%1").arg(now + 60);
    EXPECT_TRUE(trust
                    .Judge(Name, TManifestKind::Catalogue, complete,
                           maker.Sign(complete, MinisignKey::Kind::Prehashed, fresh))
                    .accepted);
    EXPECT_EQ(timestamps.Accepted(Name), 3000);
}

// While the maker publishes, a manifest fetched a moment too early meets
// the new signature: only that refusal may pass on a second fetch.
TEST_F(ManifestTrust, OnlyASignatureOfOtherBytesMayPassAgain)
{
    const TManifestTrust trust(maker.PublicKeyLine(), timestamps);
    const QByteArray manifest = Catalogue();
    // Differs from the first catalogue only in the product file's sha256, which is enough for its
    // signature not to fit the other's bytes.
    const QByteArray newer = Catalogue(QString(64, u'b'));
    EXPECT_TRUE(trust
                    .Judge(Name, TManifestKind::Catalogue, manifest,
                           maker.SignManifest(newer, Name, QStringLiteral("catalogue")))
                    .mayPassAgain);
    EXPECT_FALSE(trust.Judge(Name, TManifestKind::Catalogue, manifest, std::nullopt).mayPassAgain);
    // The temporary key is a stranger's. Its signature does fit these bytes, so the wrong key is
    // the only ground, and a wrong key is not put down to publishing in progress.
    EXPECT_FALSE(trust
                     .Judge(Name, TManifestKind::Catalogue, manifest,
                            MinisignKey().SignManifest(manifest, Name, QStringLiteral("catalogue")))
                     .mayPassAgain);
}
} // namespace
