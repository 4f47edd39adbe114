/*
 * Runs the minisign key parser and signature verifier on keys and signatures taken from
 * MinisignKey. Signatures are checked whole and then with the message, the key or one line
 * changed, to see that the result names the check that refused: the format, the key, the message's
 * signature or the one over the trusted comment. The search for a timestamp in a trusted comment
 * is tested on plain strings, without any key.
 */
#include "platform/Minisign.h"
#include "support/MinisignKey.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace varnix;
using test::MinisignKey;

namespace {
const QByteArray Message = "<updater><Products/></updater>\n";

// ASSERT cannot be used in a function that returns a value, so a key line that does not parse is
// recorded as a failure and the test goes on with a default key.
TMinisignPublicKey KeyOf(const MinisignKey &signer)
{
    const auto key = ParseMinisignPublicKey(signer.PublicKeyLine());
    EXPECT_TRUE(key.has_value()) << signer.PublicKeyLine().toStdString();
    return key.value_or(TMinisignPublicKey{});
}

// The signature file with one line replaced.
QByteArray WithLine(const QByteArray &signature, int index, const QByteArray &line)
{
    // Index 0 is the untrusted comment, 1 the signature, 2 the trusted comment and 3 the signature
    // that covers it. A line break at the end gives an empty last piece, which join() turns back
    // into that line break.
    QList<QByteArray> lines = signature.split('\n');
    lines[index] = line;
    return lines.join('\n');
}

TEST(Minisign, VerifiesBothKindsWithTheirTrustedComment)
{
    const MinisignKey signer;
    // Taken before either signature is made, so both timestamps must lie between this second and
    // the one in which they are checked.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    for (const auto kind : {MinisignKey::Kind::Prehashed, MinisignKey::Kind::Legacy}) {
        SCOPED_TRACE(kind == MinisignKey::Kind::Legacy ? "legacy" : "prehashed");
        const auto result = VerifyMinisign(KeyOf(signer), Message, signer.Sign(Message, kind));
        ASSERT_EQ(result.check, TSignatureCheck::Verified);
        // minisign's own comment: "timestamp:<seconds>\tfile:<name>", with "\thashed" for the default kind.
        EXPECT_TRUE(result.trustedComment.startsWith(QStringLiteral("timestamp:")))
            << result.trustedComment.toStdString();
        EXPECT_EQ(result.trustedComment.endsWith(QStringLiteral("\thashed")),
                  kind == MinisignKey::Kind::Prehashed);
        ASSERT_TRUE(result.timestamp.has_value());
        EXPECT_GE(*result.timestamp, before);
        EXPECT_LE(*result.timestamp, QDateTime::currentSecsSinceEpoch());
    }
}

TEST(Minisign, ReadsTheMakersOwnTrustedComment)
{
    const MinisignKey signer;
    const auto result = VerifyMinisign(
        KeyOf(signer), Message,
        signer.Sign(Message, MinisignKey::Kind::Prehashed, QStringLiteral("release 7 timestamp:1700000000")));
    EXPECT_EQ(result.check, TSignatureCheck::Verified);
    EXPECT_EQ(result.trustedComment, QStringLiteral("release 7 timestamp:1700000000"));
    // The field need not come first: here it is found behind two other words.
    EXPECT_EQ(result.timestamp, 1700000000);
}

TEST(Minisign, TellsWhichCheckRefusedTheSignature)
{
    const MinisignKey signer;
    const MinisignKey stranger;
    const QByteArray good = signer.Sign(Message);
    const QByteArray legacy = signer.Sign(Message, MinisignKey::Kind::Legacy);
    const QByteArray signatureLine = good.split('\n')[1];
    // The decoded line begins with two algorithm bytes, so changing byte 1 leaves the key id and
    // signature as they were. "Ed" is a known kind and gets as far as the signature, which fails
    // because it was made over a hash of the message and is now checked against the message
    // itself. "EX" is no known kind and counts as malformed.
    QByteArray otherAlgorithm = QByteArray::fromBase64(signatureLine);
    otherAlgorithm[1] = 'd'; // "ED" read as the legacy "Ed"
    QByteArray unknownAlgorithm = otherAlgorithm;
    unknownAlgorithm[1] = 'X';
    QByteArray withCrLf = good;
    withCrLf.replace('\n', "\r\n");
    const struct {
        const char *name;
        QByteArray message;
        QByteArray signature;
        TSignatureCheck check;
    } cases[] = {
        {"line breaks as CR LF", Message, withCrLf, TSignatureCheck::Verified},
        {"no signature", Message, {}, TSignatureCheck::Malformed},
        {"not a signature file", Message, "untrusted comment: x\nhello\n", TSignatureCheck::Malformed},
        {"the last line missing", Message, good.left(good.lastIndexOf('\n', good.size() - 2)),
         TSignatureCheck::Malformed},
        {"signature line not base64", Message, WithLine(good, 1, "RU!!" + signatureLine.mid(4)),
         TSignatureCheck::Malformed},
        {"unknown algorithm", Message, WithLine(good, 1, unknownAlgorithm.toBase64()),
         TSignatureCheck::Malformed},
        {"untrusted comment line missing its prefix", Message, WithLine(good, 0, "comment: x"),
         TSignatureCheck::Malformed},
        {"another key's signature", Message, stranger.Sign(Message), TSignatureCheck::WrongKey},
        {"message changed after signing", Message + " ", good, TSignatureCheck::BadSignature},
        {"legacy signature, message changed", "x" + Message, legacy, TSignatureCheck::BadSignature},
        {"kind switched to legacy", Message, WithLine(good, 1, otherAlgorithm.toBase64()),
         TSignatureCheck::BadSignature},
        {"trusted comment changed", Message,
         WithLine(good, 2, "trusted comment: timestamp:9999999999\tfile:message\thashed"),
         TSignatureCheck::BadTrustedComment},
        {"untrusted comment changed", Message, WithLine(good, 0, "untrusted comment: anything"),
         TSignatureCheck::Verified},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto result = VerifyMinisign(KeyOf(signer), entry.message, entry.signature);
        EXPECT_EQ(result.check, entry.check);
        // The trusted comment is handed out with Verified alone, so a caller cannot show text that
        // no signature vouches for.
        EXPECT_EQ(result.trustedComment.isEmpty(), entry.check != TSignatureCheck::Verified);
    }
}

TEST(Minisign, ParsesOnlyPublicKeyLines)
{
    const MinisignKey signer;
    const QString line = signer.PublicKeyLine();
    EXPECT_TRUE(ParseMinisignPublicKey(QStringLiteral("  ") + line + QStringLiteral("\n")).has_value());
    // A key line holds 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key. Four
    // characters fewer or more are still valid base64 but give 39 or 45 bytes, so the length must
    // be checked too.
    const QByteArray bytes = QByteArray::fromBase64(line.toLatin1());
    QByteArray otherAlgorithm = bytes;
    otherAlgorithm[1] = 'D';
    for (const QString &bad :
         {QString(), line.left(line.size() - 4), line + QStringLiteral("AAAA"),
          QStringLiteral("untrusted comment: minisign public key\n") + line,
          QString::fromLatin1(otherAlgorithm.toBase64()), QStringLiteral("RW!!") + line.mid(4)}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(ParseMinisignPublicKey(bad).has_value());
    }
}

TEST(Minisign, FindsTheTimestampField)
{
    // The field has to start the comment or follow a blank, so "mytimestamp:12" gives nothing, and
    // digits must fill it to its end. Twenty nines exceed 9223372036854775807, the largest qint64,
    // and must give no value instead of a wrapped one.
    const struct {
        const char *comment;
        std::optional<qint64> timestamp;
    } cases[] = {
        {"timestamp:1797380355\tfile:f\thashed", 1797380355},
        {"file:f timestamp:12", 12},
        {"timestamp:", std::nullopt},
        {"timestamp:12a", std::nullopt},
        {"mytimestamp:12", std::nullopt},
        {"timestamp:99999999999999999999", std::nullopt},
        {"no time at all", std::nullopt},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.comment);
        EXPECT_EQ(TrustedTimestamp(QString::fromLatin1(entry.comment)), entry.timestamp);
    }
}
} // namespace
