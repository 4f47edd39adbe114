/*
 * Checks the SHA-256 code against Qt's own, fed in pieces and from a file, and checks which
 * strings pass as a digest. Data and piece sizes come from fixed seeds, so a failure repeats on
 * the next run.
 */
#include "platform/Sha256.h"
#include "platform/TError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
QString Reference(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(16);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole)
{
    TSha256 empty;
    EXPECT_EQ(empty.HexDigest(),
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));

    const QByteArray bytes = RandomBytes(300001);
    TSha256 pieces;
    QRandomGenerator sizes(7);
    for (qsizetype at = 0; at < bytes.size();) {
        // bounded(70000) gives 0 to 69999, so 300001 bytes take at least five pieces. An empty
        // piece, if drawn, must not alter the digest; qMin cuts the last one to what remains.
        const qsizetype size = qMin(bytes.size() - at, qsizetype(sizes.bounded(70000)));
        pieces.Add(QByteArrayView(bytes).sliced(at, size));
        at += size;
    }
    EXPECT_EQ(pieces.HexDigest(), Reference(bytes));
}

TEST(Sha256, HashesWholeFiles)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("file"));
    const QByteArray bytes = RandomBytes(200000); // several read chunks
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    EXPECT_EQ(FileSha256(path), Reference(bytes));
    // A path that cannot be read as a file gives no digest, which keeps it apart from an empty
    // file.
    EXPECT_EQ(FileSha256(folder.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(FileSha256(folder.path()), std::nullopt);
}

TEST(Sha256, KnowsTheTextForm)
{
    const QString digest = Reference("abc");
    EXPECT_TRUE(IsSha256Text(digest));
    for (const QString &bad :
         {QString(), digest.toUpper(), digest.left(63), digest + u'0', digest.left(63) + u'g'}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(IsSha256Text(bad));
    }
}
} // namespace
