#include "verified/VerifiedFiles.h"
#include "verified/CheckedFiles.h"
#include "verified/VerifiedFilesFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace varnix;

namespace {
constexpr qint64 Ms = 1'000'000;
constexpr qint64 Second = 1000 * Ms;
// A moment with a fraction of a second, as file systems with fine times
// stamp them.
constexpr qint64 T = 1'700'000'000 * Second + 123'456'789;

TVerifiedFile Entry(qint64 modified, qint64 changed, qint64 hashedAt)
{
    return {
        .identity = {.size = 4096, .modifiedNs = modified, .changedNs = changed, .inode = 77, .device = 2049},
        .hashedAtNs = hashedAt,
        .crc32 = 0xCBF43926u,
        .sha256 = {}};
}

TEST(VerifiedFile, IsReusedOnlyForTheSameIdentityWhenItsTimesAreClearlyOlderThanItsHash)
{
    struct Case {
        const char *name;
        TVerifiedFile entry;
        bool racy;
    };
    // The step exceeds the lag of a stamp behind its change: a tick.
    const qint64 step = ClockTickStepNs();
    ASSERT_GE(step, 2 * FileClockTickNs().value_or(step / 2));
    ASSERT_LE(step, 20 * Ms);
    const Case cases[] = {
        {"hashed a second after the last change", Entry(T - Second, T - Second, T), false},
        {"hashed just over a step after", Entry(T, T, T + step + Ms), false},
        {"hashed within the change's step", Entry(T, T, T + step / 2), true},
        {"hashed exactly one step after", Entry(T, T, T + step), true},
        {"changed after the hash", Entry(T - Second, T + Ms, T), true},
        {"modification time set ahead", Entry(T + 3600 * Second, T - Second, T), true},
        {"whole seconds, hashed one second after",
         Entry(1'700'000'000 * Second, 1'700'000'000 * Second, 1'700'000'001 * Second), true},
        {"whole seconds, hashed three seconds after",
         Entry(1'700'000'000 * Second, 1'700'000'000 * Second, 1'700'000'003 * Second), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsRacy(c.entry), c.racy);
        EXPECT_EQ(MayReuse(c.entry, c.entry.identity), !c.racy);
    }

    const TVerifiedFile settled = Entry(T - Second, T - Second, T);
    const auto moved = [&](auto change) {
        TFileIdentity identity = settled.identity;
        change(identity);
        return identity;
    };
    EXPECT_FALSE(MayReuse(settled, moved([](TFileIdentity &i) { ++i.size; })));
    EXPECT_FALSE(MayReuse(settled, moved([](TFileIdentity &i) { i.modifiedNs += 1; })));
    EXPECT_FALSE(MayReuse(settled, moved([](TFileIdentity &i) { i.changedNs += 1; })));
    EXPECT_FALSE(MayReuse(settled, moved([](TFileIdentity &i) { ++i.inode; })));
    EXPECT_FALSE(MayReuse(settled, moved([](TFileIdentity &i) { ++i.device; })));
}

TVerifiedFilesContent SampleContent()
{
    TVerifiedFilesContent content{QStringLiteral("/home/ana/Varnix Updater"), {}};
    for (int i = 0; i < 50; ++i)
        content.files.insert(QByteArray("Scripts/lib/module") + QByteArray::number(i) + ".lua",
                             Entry(T, T + i, T + Second));
    TVerifiedFile downloaded = Entry(T - 7, T, T + 30 * Ms);
    downloaded.sha256 = QByteArray(32, '\xA5');
    content.files.insert(QStringLiteral("Плагины/日本.dll").toUtf8(), downloaded);
    content.files.insert("/elsewhere/edition.exe", Entry(-1, 0, 1));
    return content;
}

TEST(VerifiedFilesFormat, KeepsEveryValueCompactlyAndRefusesEveryDamage)
{
    const TVerifiedFilesContent content = SampleContent();
    const QByteArray bytes = EncodeVerifiedFiles(content);
    const auto decoded = DecodeVerifiedFiles(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->programFolder, content.programFolder);
    EXPECT_EQ(decoded->files, content.files);
    EXPECT_LT(bytes.size(), 100 * content.files.size());

    EXPECT_FALSE(DecodeVerifiedFiles({}));
    for (qsizetype length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(DecodeVerifiedFiles(bytes.first(length))) << "cut to " << length;
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        EXPECT_FALSE(DecodeVerifiedFiles(damaged)) << "byte " << at;
    }
    EXPECT_FALSE(DecodeVerifiedFiles(bytes + '\0'));
}

class VerifiedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(program.path()).mkpath(QStringLiteral("Scripts"));
        Write(QStringLiteral("Scripts/a.lua"), "123456789");
    }
    QString Path(const QString &relative) const { return program.path() + u'/' + relative; }
    void Write(const QString &relative, const QByteArray &content) const
    {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // What the memory of `folder` says of a.lua, as a check would ask.
    const TVerifiedFile *Known(TVerifiedFiles &memory) const
    {
        bool gone = false;
        return memory.Reusable(Path(QStringLiteral("Scripts/a.lua")).toUtf8(), gone);
    }
    // An entry for a.lua as it stands, hashed well after its last change,
    // claiming `crc`.
    TVerifiedFile Settled(std::uint32_t crc) const
    {
        return {.identity = *FileIdentity(Path(QStringLiteral("Scripts/a.lua"))),
                .hashedAtNs = FileClockNowNs() + 3600 * Second,
                .crc32 = crc,
                .sha256 = {}};
    }

    QTemporaryDir program;
    const QString memoryFile = TVerifiedFiles::FileIn(program.path(), QStringLiteral("catalogue"));
};

TEST_F(VerifiedFiles, AreKeptForTheirOwnProgramFolderOnly)
{
    {
        TVerifiedFiles memory(memoryFile, program.path());
        memory.Remember(Path(QStringLiteral("Scripts/a.lua")).toUtf8(), Settled(1));
        memory.Save();
    }
    EXPECT_EQ(memoryFile, Path(QStringLiteral("Settings/verifiedFiles-catalogue.dat")));
    TVerifiedFiles same(memoryFile, program.path());
    ASSERT_TRUE(Known(same));
    EXPECT_EQ(Known(same)->crc32, 1u);

    // A copy for a folder of another name, here even the same folder with
    // the same files.
    const QString other = program.path() + QStringLiteral("/Scripts/..");
    TVerifiedFiles copied(memoryFile, other);
    bool gone = false;
    EXPECT_FALSE(copied.Reusable((other + QStringLiteral("/Scripts/a.lua")).toUtf8(), gone));
}

// A known file's look tells a check whether anything still stands there,
// so that a file gone needs no open to fail as well; what stands there but
// is no regular file is left to the open to judge.
TEST_F(VerifiedFiles, SayWhetherAKnownFileIsGone)
{
    TVerifiedFiles memory(memoryFile, program.path());
    const QByteArray a = Path(QStringLiteral("Scripts/a.lua")).toUtf8();
    memory.Remember(a, Settled(1));
    bool gone = true;
    EXPECT_TRUE(memory.Reusable(a, gone));
    EXPECT_FALSE(gone);

    ASSERT_TRUE(QFile::remove(QString::fromUtf8(a)));
    EXPECT_FALSE(memory.Reusable(a, gone));
    EXPECT_TRUE(gone);

    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(a)));
    EXPECT_FALSE(memory.Reusable(a, gone));
    EXPECT_FALSE(gone);
}

TEST_F(VerifiedFiles, AreWrittenOnlyWhenChangedAndNeverOutgrowTheManifest)
{
    const QByteArray a = Path(QStringLiteral("Scripts/a.lua")).toUtf8();
    const QByteArray b = Path(QStringLiteral("Scripts/b.lua")).toUtf8();
    {
        TVerifiedFiles memory(memoryFile, program.path());
        memory.Save();
        EXPECT_FALSE(QFileInfo::exists(memoryFile)) << "nothing to remember";
        memory.Remember(a, Settled(1));
        memory.Remember(b, Settled(2));
        memory.Save();
    }
    // Every save replaces the file, which gives it another identity.
    const std::optional<TFileIdentity> written = FileIdentity(memoryFile);
    ASSERT_TRUE(written);
    {
        // A check that reads a.lua again and finds it as it was.
        TVerifiedFiles memory(memoryFile, program.path());
        memory.Remember(a, Settled(1));
        memory.LookedAt(b);
        memory.DropUnnamed([]() -> QStringList {
            ADD_FAILURE() << "every entry was looked at";
            return {};
        });
        memory.Save();
    }
    EXPECT_EQ(FileIdentity(memoryFile), written);
    {
        // A check of a product whose manifest still names b.lua elsewhere.
        TVerifiedFiles memory(memoryFile, program.path());
        memory.LookedAt(a);
        memory.DropUnnamed([&] { return QStringList{QString::fromUtf8(b)}; });
        memory.Save();
    }
    EXPECT_EQ(FileIdentity(memoryFile), written);
    {
        TVerifiedFiles memory(memoryFile, program.path());
        memory.LookedAt(a);
        memory.DropUnnamed([] { return QStringList(); });
        memory.Save();
    }
    TVerifiedFiles memory(memoryFile, program.path());
    EXPECT_TRUE(Known(memory));
    QFile stored(memoryFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(DecodeVerifiedFiles(stored.readAll())->files.keys(), QByteArrayList{"Scripts/a.lua"})
        << "b.lua is named by no manifest";
    EXPECT_LT(QFileInfo(memoryFile).size(), written->size);
}

// A failed open makes a check look at the file's folder once: the other
// files of a folder found there are still opened, those of a missing one
// are not.
TEST_F(VerifiedFiles, ACheckStillFindsFilesBesideMissingOnes)
{
    TCheckedFiles withoutMemory;
    TCheckedFiles withMemory(program.path(), QStringLiteral("catalogue"), false, {});
    for (TCheckedFiles *files : {&withoutMemory, &withMemory}) {
        EXPECT_FALSE(files->Find(Path(QStringLiteral("Scripts/missing.lua"))));
        ASSERT_TRUE(files->Find(Path(QStringLiteral("Scripts/a.lua"))));
        EXPECT_EQ(files->Crc32(), 0xCBF43926u);
        EXPECT_FALSE(files->Find(Path(QStringLiteral("Absent/x.lua"))));
        EXPECT_FALSE(files->Find(Path(QStringLiteral("Absent/y.lua"))));
        EXPECT_FALSE(files->Find(Path(QStringLiteral("Scripts/a.lua/inner.lua"))));
        EXPECT_TRUE(files->Find(Path(QStringLiteral("Scripts/a.lua"))));
    }
}

// Remembered files can be gone since, alone or with their whole folder: a
// file gone beside others hides none of them. What is gone is forgotten
// without a save of its own, and left out by the next save.
TEST_F(VerifiedFiles, ACheckWithMemoryFindsWhatIsGoneSinceAndNothingMore)
{
    const QStringList removedLater = {QStringLiteral("Scripts/b.lua"), QStringLiteral("Removed/x.lua"),
                                      QStringLiteral("Removed/y.lua")};
    for (const QString &name : removedLater) {
        QDir(program.path()).mkpath(QFileInfo(name).path());
        Write(name, "123456789");
    }
    const QString a = QStringLiteral("Scripts/a.lua");
    const QString c = QStringLiteral("Scripts/c.lua");
    const auto check = [&](const QStringList &present) {
        TCheckedFiles files(program.path(), QStringLiteral("catalogue"), false, {});
        for (const QString &name : removedLater + QStringList{a, c}) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(files.Find(Path(name)), present.contains(name));
            if (present.contains(name)) {
                EXPECT_EQ(files.Crc32(), 0xCBF43926u);
            }
        }
    };
    const auto stored = [&] {
        QFile memory(memoryFile);
        return memory.open(QIODevice::ReadOnly) ? DecodeVerifiedFiles(memory.readAll())->files.keys()
                                                : QByteArrayList();
    };
    // Read a clear step after their writes, the entries are not racy: the
    // next check has nothing to read again.
    std::this_thread::sleep_for(std::chrono::nanoseconds(2 * ClockTickStepNs()));
    check(removedLater + QStringList{a});
    const std::optional<TFileIdentity> written = FileIdentity(memoryFile);
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("Scripts/b.lua"))));
    ASSERT_TRUE(QDir(Path(QStringLiteral("Removed"))).removeRecursively());

    check({a});
    EXPECT_EQ(FileIdentity(memoryFile), written) << "only files gone: nothing to save";
    Write(c, "123456789");
    check({a, c});
    QByteArrayList keys = stored();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QByteArrayList{"Scripts/a.lua", "Scripts/c.lua"}));
}

TEST_F(VerifiedFiles, ADamagedMemoryIsReadAsEmptyAndReplaced)
{
    QDir(program.path()).mkpath(QStringLiteral("Settings"));
    Write(QStringLiteral("Settings/verifiedFiles-catalogue.dat"), "VXVF\x01 not what it seems");
    {
        TCheckedFiles files(program.path(), QStringLiteral("catalogue"), false, {});
        ASSERT_TRUE(files.Find(Path(QStringLiteral("Scripts/a.lua"))));
        EXPECT_EQ(files.Crc32(), 0xCBF43926u);
        EXPECT_FALSE(files.Find(Path(QStringLiteral("Scripts"))));
        EXPECT_FALSE(files.Find(Path(QStringLiteral("Scripts/missing.lua"))));
    }
    QFile stored(memoryFile);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const auto content = DecodeVerifiedFiles(stored.readAll());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->files.keys(), QByteArrayList{"Scripts/a.lua"});
}

} // namespace
