/*
 * Tests what a check remembers about files it has hashed: when an entry may stand in for reading
 * the file and when it must not. Remembered() writes m.dll and lets a real check record it;
 * ForgedMemory() builds an entry that wrongly calls a changed file current. Exit code 0 then shows
 * that the memory was believed, 100 that the change was found. The last two tests run an update
 * instead and look at the entries it leaves. An identity has to be taken after the last write to
 * its file, or the entry would not match it.
 */
#include "SyncProducts.h"
#include "platform/FileIdentity.h"
#include "support/FileHashes.h"
#include "verified/VerifiedFiles.h"
#include "verified/VerifiedFilesFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString MarketFile = QStringLiteral("Market/m.dll");
const QByteArray MarketKey = MarketFile.toUtf8(); // as the memory keeps it

// Checks of the product Market, whose one file m.dll holds "m", with what
// earlier checks remembered of it.
class CheckMemory : public SyncProducts {
protected:
    // Links are resolved because this path goes into the forged memory, and a memory that names
    // another program folder is not believed.
    QString Folder() const { return QFileInfo(servers.program.Folder()).canonicalFilePath(); }
    QString Path(const QString &relative) const { return Folder() + u'/' + relative; }
    QString MemoryFile() const { return TVerifiedFiles::FileIn(Folder(), QStringLiteral("catalogue")); }

    SyncResult Check(const QStringList &options = {})
    {
        return sync.Run(QStringList{QStringLiteral("check"), QStringLiteral("Market")} + options);
    }
    // With -r, touch copies the times of the first file to the second and creates the second if it
    // is absent. The assertion leaves only this function, so a caller goes on with the failure
    // recorded.
    static void Touch(const QStringList &arguments)
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), arguments), 0);
    }
    // Empty both when the file cannot be opened and when its bytes do not decode, so the tests
    // assert the result before they look inside.
    std::optional<TVerifiedFilesContent> Memory() const
    {
        QFile file(MemoryFile());
        return file.open(QIODevice::ReadOnly) ? DecodeVerifiedFiles(file.readAll()) : std::nullopt;
    }

    // m.dll as published, and a check that remembers it: its times are
    // clearly older than the check's moment, so the entry is trusted.
    void Remembered()
    {
        QFile::remove(Path(MarketFile));
        servers.program.WriteFile(MarketFile, "m");
        QThread::msleep(50);
        const SyncResult check = Check();
        ASSERT_EQ(check.exitCode, 0) << check.errors.toStdString();
        const auto memory = Memory();
        ASSERT_TRUE(memory);
        ASSERT_TRUE(memory->files.contains(MarketKey));
        // Makes sure the starting point is a warm memory. If the entry could not be reused, the
        // next check would read m.dll anyway and the tests would show nothing about remembered
        // files.
        EXPECT_TRUE(MayReuse(memory->files[MarketKey], *FileIdentity(Path(MarketFile))));
    }

    // m.dll holds "x" now; the memory says it holds "m", for the identity
    // it has now, as though the change had left no trace.
    QByteArray ForgedMemory()
    {
        servers.program.WriteFile(MarketFile, "x");
        // Moves hashedAtNs clearly past the times in the file's identity; an entry made too close
        // to them would not be trusted, and the forgery would have no effect.
        QThread::msleep(50);
        TVerifiedFilesContent forged{Folder(), {}};
        // The CRC-32 is that of "m", the published content, so a check that believes this entry
        // reports m.dll as current although the file holds "x".
        forged.files.insert(MarketKey, {.identity = *FileIdentity(Path(MarketFile)),
                                        .hashedAtNs = FileClockNowNs(),
                                        .crc32 = Crc32("m"),
                                        .sha256 = {}});
        return EncodeVerifiedFiles(forged);
    }
    void WriteMemory(const QByteArray &bytes) const
    {
        QFile file(MemoryFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

// Every case starts from a trusted entry and a file of one byte, so a comparison of size alone
// would see no difference between "m" and "x". The check has to notice the change by itself,
// without --verify.
TEST_F(CheckMemory, ChangesThatKeepSizeAndTimesAreFoundWithTheMemoryWarm)
{
    const QString file = Path(MarketFile);
    const QString other = Path(QStringLiteral("Market/other"));
    const QString reference = Path(QStringLiteral("reference"));
    struct Case {
        const char *name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"content changed, size and modification time put back",
         [&] {
             // The reference file keeps the old times while m.dll is rewritten, and the second
             // touch puts them back. Touch cannot put back the change time that the file system
             // keeps, which still moves.
             Touch({QStringLiteral("-r"), file, reference});
             servers.program.WriteFile(MarketFile, "x");
             Touch({QStringLiteral("-r"), reference, file});
         }},
        {"a same-size edit within the same second", [&] { servers.program.WriteFile(MarketFile, "x"); }},
        {"replaced by a file of the same size and times",
         [&] {
             servers.program.WriteFile(QStringLiteral("Market/other"), "x");
             Touch({QStringLiteral("-r"), file, other});
             // The rename replaces m.dll in one step by a different file that already has the same
             // size and modification time.
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()),
                       0);
         }},
        {"deleted", [&] { QFile::remove(file); }},
        {"turned into a link",
         [&] {
             // The link's target has the size and modification time of the remembered m.dll, so
             // looking through the link shows the same values as before.
             servers.program.WriteFile(QStringLiteral("Market/other"), "x");
             Touch({QStringLiteral("-r"), file, other});
             QFile::remove(file);
             QFile::link(other, file);
         }},
        {"turned into a folder",
         [&] {
             QFile::remove(file);
             QDir().mkdir(file);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Remembered();
        c.change();
        const SyncResult check = Check();
        EXPECT_EQ(check.exitCode, 100) << check.errors.toStdString();
        EXPECT_EQ(check.output, QStringLiteral("m.dll\n"));
        // Only the folder case leaves a folder here, which QFile::remove cannot delete. In the
        // other cases QDir finds no folder and does nothing, and the next line removes the file or
        // the link itself, not the link's target.
        QDir(file).removeRecursively();
        QFile::remove(file);
        QFile::remove(other);
    }
}

TEST_F(CheckMemory, VerifyReadsWhatTheMemoryCannotSeeAndAForeignOrDamagedMemoryIsRebuilt)
{
    Remembered();
    // From here on m.dll holds "x" and the memory vouches for "m". The three checks below depend
    // on their order: the plain one believes the entry, --verify reads the file and corrects the
    // entry, and the last plain one then finds the difference from memory.
    WriteMemory(ForgedMemory());
    const SyncResult believed = Check();
    EXPECT_EQ(believed.exitCode, 0) << "a check trusts what it remembers";
    const SyncResult verified = Check({QStringLiteral("--verify")});
    EXPECT_EQ(verified.exitCode, 100) << verified.errors.toStdString();
    EXPECT_EQ(verified.output, QStringLiteral("m.dll\n"));
    EXPECT_EQ(Check().exitCode, 100) << "--verify corrected the memory";

    struct Case {
        const char *name;
        std::function<QByteArray(QByteArray)> damage;
    };
    // An intact forged memory would give exit code 0, as shown above. Exit code 100 in these cases
    // therefore means that the altered memory was dropped and m.dll was read.
    const Case cases[] = {
        {"from another program folder",
         [&](QByteArray) {
             // This second call writes m.dll again after the one that made the argument, so the
             // entry carries the identity of the latest write. Only the folder name is wrong.
             auto content = DecodeVerifiedFiles(ForgedMemory());
             content->programFolder += QStringLiteral("-copy");
             return EncodeVerifiedFiles(*content);
         }},
        {"truncated", [](QByteArray bytes) { return bytes.chopped(1); }},
        {"corrupt",
         [](QByteArray bytes) {
             // Flips the lowest bit of the middle byte, so the length stays right and the damage
             // has to be noticed from the content.
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
             return bytes;
         }},
        {"not a memory at all", [](QByteArray) { return QByteArray("<config/>"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Remembered();
        WriteMemory(c.damage(ForgedMemory()));
        const SyncResult check = Check();
        EXPECT_EQ(check.exitCode, 100) << check.errors.toStdString();
        EXPECT_EQ(check.output, QStringLiteral("m.dll\n"));
        EXPECT_TRUE(check.errors.endsWith(QStringLiteral("Market: 1 file(s) missing or different.\n")))
            << check.errors.toStdString();
        const auto rebuilt = Memory();
        ASSERT_TRUE(rebuilt);
        // The rebuilt entry holds the CRC-32 of the bytes on disk, not the forged one of "m".
        EXPECT_EQ(rebuilt->files.value(MarketKey).crc32, Crc32("x"));
    }
}

// A file with a SHA-256 is remembered with it; every file with the CRC-32
// its bytes had as they arrived, also one that differs from its entry,
// which the check after the download then lists again without reading it.
TEST_F(CheckMemory, FilesADownloadPutInPlaceAreRememberedSoTheCheckAfterReadsNone)
{
    servers.ServeCatalogue(R"(<Catalogue><Products><Product language="en" name="Fresh" info="f">
        <File save="Fresh/x.lua" hash=")" +
                           HashTextOf("x") + R"(" sha256=")" + Sha256Of("x").toUtf8() + R"(" url="/f/x"/>
        <File save="Fresh/y.lua" hash=")" +
                           HashTextOf("yy") + R"(" url="/f/y"/>
        <File save="Fresh/w.lua" hash=")" +
                           HashTextOf("ww") + R"(" url="/f/w"/>
      </Product></Products></Catalogue>)");
    servers.catalogue.Serve("/f/x", Route::Ok("x"));
    servers.catalogue.Serve("/f/y", Route::Ok("yy"));
    // These six bytes do not fit the hash of "ww". The file is put in place all the same, and the
    // update ends with exit code 1 because w.lua still differs from the catalogue.
    servers.catalogue.Serve("/f/w", Route::Ok("not ww"));
    const SyncResult update = sync.Run({QStringLiteral("update"), QStringLiteral("Fresh")});
    EXPECT_EQ(update.exitCode, 1);
    EXPECT_TRUE(update.errors.endsWith(QStringLiteral("Fresh is not up to date: w.lua\n")))
        << update.errors.toStdString();

    const auto memory = Memory();
    ASSERT_TRUE(memory);
    const struct {
        const char *file;
        QByteArray content;
        // The memory holds the digest as 32 raw bytes where the catalogue has hex text, hence
        // fromHex below. It is empty for files whose entry names no SHA-256.
        std::optional<QByteArray> sha256;
    } remembered[] = {
        {"Fresh/x.lua", "x", QByteArray::fromHex(Sha256Of("x").toLatin1())},
        {"Fresh/y.lua", "yy", std::nullopt},
        {"Fresh/w.lua", "not ww", std::nullopt},
    };
    for (const auto &file : remembered) {
        SCOPED_TRACE(file.file);
        const TVerifiedFile entry = memory->files.value(file.file);
        EXPECT_EQ(entry.crc32, Crc32(file.content));
        EXPECT_EQ(entry.sha256, file.sha256);
        EXPECT_TRUE(MayReuse(entry, *FileIdentity(Path(QString::fromUtf8(file.file)))))
            << "the check after the download did not need to read it";
    }
}

} // namespace

TEST_F(CheckMemory, FilesPutInPlaceAreRememberedWhenOthersFailWithTheHashesOfTheirOwnJob)
{
    // The second entry for x.lua is not queued: the file that arrives is the
    // first one's, whatever the second claims.
    servers.ServeCatalogue(R"(<Catalogue><Products><Product language="en" name="Fresh" info="f">
        <File save="Fresh/x.lua" hash=")" +
                           HashTextOf("x") + R"(" sha256=")" + Sha256Of("x").toUtf8() + R"(" url="/f/x"/>
        <File save="Fresh/x.lua" hash=")" +
                           HashTextOf("other") + R"(" sha256=")" + Sha256Of("other").toUtf8() +
                           R"(" url="/f/o"/>
        <File save="Fresh/z.lua" hash=")" +
                           HashTextOf("z") + R"(" sha256=")" + Sha256Of("z").toUtf8() + R"(" url="/f/z"/>
      </Product></Products></Catalogue>)");
    servers.catalogue.Serve("/f/x", Route::Ok("x"));
    // Served although it should not be asked for: if the second entry were fetched, x.lua would
    // hold "other" and the CRC-32 below would differ.
    servers.catalogue.Serve("/f/o", Route::Ok("other"));
    servers.catalogue.Serve("/f/z", Route::Status(404));
    const SyncResult update = sync.Run({QStringLiteral("update"), QStringLiteral("Fresh")});
    // The failure matters here: the entry for x.lua has to be written even though the update as a
    // whole did not succeed.
    ASSERT_NE(update.exitCode, 0) << "z.lua failed";

    const auto memory = Memory();
    ASSERT_TRUE(memory);
    ASSERT_TRUE(memory->files.contains("Fresh/x.lua"));
    const TVerifiedFile x = memory->files.value("Fresh/x.lua");
    EXPECT_EQ(x.sha256, QByteArray::fromHex(Sha256Of("x").toLatin1()));
    EXPECT_EQ(x.crc32, Crc32("x"));
    EXPECT_TRUE(MayReuse(x, *FileIdentity(Path(QStringLiteral("Fresh/x.lua")))));
    // Nothing arrived for z.lua, so there are no bytes whose hash could be remembered.
    EXPECT_FALSE(memory->files.contains("Fresh/z.lua"));
}
