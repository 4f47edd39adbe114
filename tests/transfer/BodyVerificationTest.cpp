#include "platform/SharedFileReader.h"
#include "transfer/BodyVerification.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
// A part resumed from an earlier run: its bytes on disk and the rest as it
// arrives make up the body that is verified.
TEST(BodyVerification, CoversTheBytesAlreadyInAResumedPart)
{
    const QByteArray body = QByteArray(100000, 'x') + "tail";
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    QTemporaryDir folder;
    QFile part(folder.filePath(QStringLiteral("part")));
    ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    part.write(body.first(70000));
    part.close();

    for (const auto &[expected, matches] : {std::pair{std::optional(digest), true},
                                            std::pair{std::optional(digest.left(63) + u'0'), false},
                                            std::pair{std::optional<QString>(), true}}) {
        TBodyVerification verification(expected);
        TSharedFileReader existing(part.fileName());
        verification.AddRest(existing);
        verification.Add(QByteArrayView(body).sliced(70000));
        EXPECT_EQ(verification.Matches(), matches);
    }
}
} // namespace
