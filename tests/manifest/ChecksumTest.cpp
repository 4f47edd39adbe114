/*
 * Checks the CRC-32 code against known values and against zlib. Crc32Update advances a raw
 * register, FileCrc32 gives the finished checksum of a file, and FileHashText gives it as the
 * signed decimal text used in manifests. The tests concentrate on the edges: sizes around the
 * 32768-byte chunk, paths that are not regular files, and files that cannot be opened or read.
 */
#include "manifest/Utils.h"
#include "platform/TError.h"
#include "support/TestFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#include <zlib.h>

using namespace varnix;

namespace {
// The folder is a member, and the framework builds a new fixture object for each test, so no test
// sees another's files.
class FileChecksum : public ::testing::Test {
protected:
    QString Write(const QString &name, const QByteArray &content)
    {
        // Several loops write the same name again and again, so each call has to replace the
        // former content completely.
        FProgram.WriteFile(name, content);
        return FProgram.PathOf(name);
    }
    QString PathOf(const QString &name) const { return FProgram.PathOf(name); }

private:
    test::TestFolder FProgram;
};

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The size is the seed, so a given size produces the same bytes in each run and a failure can
    // be repeated.
    QRandomGenerator generator(size);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

// The reference: zlib's CRC-32 as the signed decimal text of the manifests.
QString ZlibHashText(const QByteArray &bytes)
{
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size()));
    return QString::number(static_cast<qint32>(crc));
}
} // namespace

TEST_F(FileChecksum, HashTextIsTheSignedDecimalCrc32)
{
    struct Case {
        const char *content;
        const char *hashText;
    };
    // The first checksum has its top bit set: 0xCBF43926 is 3421780262, and less 4294967296 that
    // gives -873187034. Empty content gives "0", the same text as a missing file in the next test.
    const Case cases[] = {
        {"123456789", "-873187034"}, // 0xCBF43926: never the unsigned or hexadecimal form
        {"abc", "891568578"},
        {"", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileHashText(Write(QStringLiteral("file"), c.content)), QLatin1String(c.hashText))
            << c.content;
}

TEST_F(FileChecksum, OnlyRegularFilesCount)
{
    // A path that is absent or leads to something other than a regular file gives "0" and raises
    // no error.
    EXPECT_EQ(FileHashText(PathOf(QStringLiteral("missing"))), QLatin1String("0"));
    EXPECT_EQ(FileHashText(PathOf(QStringLiteral("missing/below"))), QLatin1String("0"));
    QDir().mkpath(PathOf(QStringLiteral("folder")));
    EXPECT_EQ(FileHashText(PathOf(QStringLiteral("folder"))), QLatin1String("0"));
    EXPECT_EQ(FileHashText(Write(QStringLiteral("file"), "abc") + QStringLiteral("/below")),
              QLatin1String("0"));
#ifdef Q_OS_UNIX
    // A pipe with no writer would block a plain open for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf(QStringLiteral("pipe"))).constData(), 0600), 0);
    EXPECT_EQ(FileHashText(PathOf(QStringLiteral("pipe"))), QLatin1String("0"));
#endif
}

TEST_F(FileChecksum, AgreesWithZlibAcrossChunkBoundaries)
{
    // The sizes lie just below, on and above one chunk of 32768 bytes. The last one makes 96 full
    // chunks and a rest of 13 bytes.
    for (const qsizetype size : {1, 7, 8, 32767, 32768, 32769, 65536, 3 * 1024 * 1024 + 13}) {
        const QByteArray content = RandomBytes(size);
        EXPECT_EQ(FileHashText(Write(QStringLiteral("file"), content)), ZlibHashText(content)) << size;
    }
}

TEST(Crc32Update, AdvancesTheRegisterLikeOneRunOverTheWholeInput)
{
    // Lengths on both sides of the switch from the table to the folding
    // routine, fed in pieces of varying size, including the largest count.
    const QByteArray data = RandomBytes(3 * 32768 + 100);
    const uLong whole =
        crc32(0, reinterpret_cast<const Bytef *>(data.constData()), static_cast<uInt>(data.size()));
    for (const qsizetype piece : {1, 3, 7, 8, 9, 63, 64, 1000, 32768}) {
        // The register starts with all bits set, and the caller inverts it at the end. Crc32Update
        // does neither, which is what lets the pieces be chained.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (qsizetype at = 0; at < data.size(); at += piece) {
            // The count is a 16-bit value, so a piece may not exceed 65535 bytes. The minimum
            // shortens the last piece: in steps of 1000, the 98404 bytes end with one of 404.
            const auto count = static_cast<std::uint16_t>(std::min(piece, data.size() - at));
            crc = Crc32Update(crc, data.constData() + at, count);
        }
        EXPECT_EQ(~crc, whole) << piece;
    }
    // A count of zero must hand the register back unchanged.
    EXPECT_EQ(Crc32Update(0x12345678u, data.constData(), 0), 0x12345678u);
}

TEST_F(FileChecksum, ReportsEachChunkOnceWithTheSameResult)
{
    for (const qsizetype size : {0, 1, 32768, 32769, 3 * 32768 + 5}) {
        const QString path = Write(QStringLiteral("file"), RandomBytes(size));
        int chunks = 0;
        EXPECT_EQ(FileHashText(path, [&chunks] { ++chunks; }), FileHashText(path)) << size;
        // This is the size divided by 32768, rounded up: 32768 bytes make one call and 32769 make
        // two. An empty file makes none.
        EXPECT_EQ(chunks, (size + 32767) / 32768) << size;
    }
}

TEST_F(FileChecksum, UnreadableFileRaisesWithPathAndReason)
{
    const QString path = Write(QStringLiteral("locked.bin"), "secret");
    QFile::setPermissions(path, QFileDevice::Permissions());
    // A privileged user can open the file in spite of the cleared permissions, and then no error
    // could be expected.
    if (QFile probe(path); probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads files without read permission";
    try {
        FileHashText(path);
        FAIL() << "no error raised";
    } catch (const TError &error) {
        // The message shows the path with the platform's own separators, so the expected path is
        // converted in the same way.
        EXPECT_TRUE(error.Message().contains(QDir::toNativeSeparators(path))) << error.what();
        EXPECT_TRUE(error.Message().contains(QLatin1String("Permission denied"))) << error.what();
    }
}

#ifdef Q_OS_LINUX
TEST(FileCrc32, ReadsPastTheSizeTheSystemReports)
{
    // The system sizes this file as 0 and hands out its content in short
    // pieces; only a read that returns 0 ends it.
    QFile symbols(QStringLiteral("/proc/kallsyms"));
    if (!symbols.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no readable /proc/kallsyms";
    const QByteArray content = symbols.readAll();
    // More than one chunk is needed, or the test would not show that reading goes on after the
    // first.
    ASSERT_GT(content.size(), 32768);
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef *>(content.constData()), static_cast<uInt>(content.size()));
    EXPECT_EQ(FileCrc32(symbols.fileName()), crc);
}

// The error matters because a checksum over no bytes is 0, which would look like an empty file.
TEST(FileCrc32, ReadFailureAfterOpeningRaises)
{
    // A regular file that opens but whose first read fails, even for root.
    EXPECT_THROW(FileCrc32(QStringLiteral("/proc/self/mem")), TError);
}
#endif
