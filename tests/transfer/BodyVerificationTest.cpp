#include "transfer/BodyVerification.h"
#include "platform/SharedFileReader.h"
#include "support/FileHashes.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;
using varnix::test::Sha256Of;

namespace {
// A part resumed from an earlier run: its bytes on disk and the rest as it
// arrives make up the body that is verified.
TEST(BodyVerification, CoversTheBytesAlreadyInAResumedPart)
{
    const QByteArray body = QByteArray(100000, 'x') + "tail";
    const QString digest = Sha256Of(body);
    QTemporaryDir folder;
    QFile part(folder.filePath(QStringLiteral("part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(body.first(70000));
    part.close();

    for (const auto &[expected, matches] :
         {std::pair{std::optional(digest), true}, std::pair{std::optional(digest.left(63) + u'0'), false},
          std::pair{std::optional<QString>(), true}}) {
        TBodyVerification verification(expected);
        TSharedFileReader existing(part.fileName());
        verification.AddRest(existing);
        verification.Add(QByteArrayView(body).sliced(70000));
        EXPECT_EQ(verification.Matches(), matches);
        EXPECT_EQ(verification.Crc32(), test::Crc32(body));
    }
}

// Large bodies are hashed on a thread of their own; the digest is the same,
// and a transfer that ends early leaves without waiting for the rest.
TEST(BodyVerification, HashesLargeBodiesBesideTheTransfer)
{
    QByteArray body(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 / 3);
    const auto feed = [&body](TBodyVerification &verification, qsizetype upTo) {
        for (qsizetype at = 0; at < upTo; at += 65536)
            verification.Add(QByteArrayView(body).sliced(at, qMin<qsizetype>(65536, upTo - at)));
    };
    TBodyVerification whole(Sha256Of(body));
    feed(whole, body.size());
    EXPECT_TRUE(whole.Matches());

    TBodyVerification wrong(Sha256Of(body.first(body.size() - 1)));
    feed(wrong, body.size());
    EXPECT_FALSE(wrong.Matches());

    TBodyVerification abandoned(Sha256Of(body));
    feed(abandoned, body.size() / 2);
}
} // namespace
