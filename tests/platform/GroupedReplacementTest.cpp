#include "platform/GroupedReplacement.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace varnix;

namespace {
QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void Write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A sync that holds the group's thread until the test lets it go, and
// notes what the destinations held and whether any file was reported done
// while it ran.
class HeldSync {
public:
    int operator()(const QString &)
    {
        std::unique_lock guard(lock);
        const auto round = syncs.size();
        syncs.push_back({});
        for (const QString &path : watched)
            syncs.back().contents << Read(path);
        for (const auto &outcome : outcomes)
            syncs.back().done += outcome->Done() ? 1 : 0;
        changed.notify_all();
        changed.wait(guard, [&] { return released > round; });
        return failWith;
    }
    void WaitForSyncs(std::size_t count)
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return syncs.size() >= count; });
    }
    void Release()
    {
        std::lock_guard guard(lock);
        ++released;
        changed.notify_all();
    }

    struct TRound {
        QList<QByteArray> contents;
        int done = 0; // files reported done when the sync began
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<TRound> syncs;
    std::size_t released = 0;
    int failWith = 0;
    QStringList watched;
    std::vector<std::shared_ptr<const TGroupedReplacement::TReplacement>> outcomes;
};

class GroupedReplacement : public ::testing::Test {
protected:
    QString PathOf(const QString &name) const { return folder.filePath(name); }
    // Writes "old" at each destination and "new" beside it, to be put in place.
    QStringList Prepare(int count)
    {
        QStringList destinations;
        for (int i = 0; i < count; ++i) {
            destinations << PathOf(QStringLiteral("f%1").arg(i));
            Write(destinations.back(), "old");
            Write(destinations.back() + QStringLiteral(".part"), "new");
        }
        return destinations;
    }

    QTemporaryDir folder;
    HeldSync held;
};
} // namespace

// A file is renamed only after a sync that began once it was written, and
// reported done only after a sync that began once it was renamed; files
// handed over while a group syncs make up the next group, whose data share
// a sync with the renames of the group before.
TEST_F(GroupedReplacement, ReportsAFileOnlyAfterItsGroupsSyncs)
{
    const QStringList files = Prepare(5);
    held.watched = files;
    TGroupedReplacement groups({}, [this](const QString &place) { return held(place); });
    {
        std::lock_guard guard(held.lock);
        held.outcomes.push_back(groups.Replace(files[0] + QStringLiteral(".part"), files[0]));
    }
    held.WaitForSyncs(1); // the first group's data sync runs
    for (int i = 1; i < files.size(); ++i) {
        std::lock_guard guard(held.lock);
        held.outcomes.push_back(groups.Replace(files[i] + QStringLiteral(".part"), files[i]));
    }
    for (int sync = 0; sync < 3; ++sync) {
        held.WaitForSyncs(static_cast<std::size_t>(sync) + 1);
        held.Release();
    }
    for (const auto &outcome : held.outcomes) {
        while (!outcome->Done())
            std::this_thread::yield();
        EXPECT_EQ(outcome->Error(), 0);
    }

    ASSERT_EQ(held.syncs.size(), 3u);
    EXPECT_EQ(held.syncs[0].contents, (QList<QByteArray>{"old", "old", "old", "old", "old"}));
    EXPECT_EQ(held.syncs[1].contents, (QList<QByteArray>{"new", "old", "old", "old", "old"}));
    EXPECT_EQ(held.syncs[2].contents, (QList<QByteArray>{"new", "new", "new", "new", "new"}));
    // Files reported done when each sync began.
    std::vector<int> done;
    for (const auto &round : held.syncs)
        done.push_back(round.done);
    EXPECT_EQ(done, (std::vector<int>{0, 0, 1}));
}

// A group whose data could not be made durable fails every file of it and
// leaves each destination as it was.
TEST_F(GroupedReplacement, AFailedSyncFailsTheGroupAndKeepsTheOldFiles)
{
    const QStringList files = Prepare(3);
    held.failWith = EIO;
    held.released = 100; // never held
    std::vector<std::shared_ptr<const TGroupedReplacement::TReplacement>> outcomes;
    {
        TGroupedReplacement groups({}, [this](const QString &place) { return held(place); });
        for (const QString &file : files)
            outcomes.push_back(groups.Replace(file + QStringLiteral(".part"), file));
    } // the groups handed over are finished before it goes

    for (int i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(outcomes[static_cast<std::size_t>(i)]->Done()) << i;
        EXPECT_EQ(outcomes[static_cast<std::size_t>(i)]->Error(), EIO) << i;
        EXPECT_EQ(Read(files[i]), "old") << i;
    }
}
