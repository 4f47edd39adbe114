#include "platform/SharedSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using namespace varnix;

// Threads that change one place together share syncs, yet every one of
// them gets the result of a sync that began after its change.
TEST(SharedSync, EachChangeIsCoveredByASyncThatBeganAfterIt)
{
    constexpr int Threads = 12;
    std::atomic<int> changes{0};
    std::atomic<int> syncs{0};
    std::vector<int> coveredAtStart; // changes made before each sync began
    TSharedSync shared([&](const QString &) {
        coveredAtStart.push_back(changes.load()); // syncs of one place never overlap
        ++syncs;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return static_cast<int>(coveredAtStart.size());
    });
    std::vector<int> seen(Threads);
    std::vector<int> changeNumber(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            changeNumber[t] = ++changes;
            seen[t] = shared.SyncAfterChange(QStringLiteral("/place"));
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_LT(syncs.load(), Threads);
    for (int t = 0; t < Threads; ++t) {
        ASSERT_GE(seen[t], 1);
        // The sync whose result thread t got had counted its change.
        EXPECT_GE(coveredAtStart[static_cast<std::size_t>(seen[t] - 1)], changeNumber[t]) << t;
    }
}

namespace {
using namespace std::chrono;

// Syncs of a disk, which take their time, counted and timed as they begin.
struct TTimedSyncs {
    explicit TTimedSyncs(milliseconds gather)
        : shared(
              [this](const QString &) {
                  starts.push_back(steady_clock::now());
                  std::this_thread::sleep_for(milliseconds(5));
                  return static_cast<int>(starts.size());
              },
              gather)
    {
    }
    std::vector<steady_clock::time_point> starts;
    TSharedSync shared;
};
} // namespace

// While a change is on its way, a sync waits until `gather` has passed
// since the one before it began, and a change made meanwhile joins it
// rather than waiting for one more.
TEST(SharedSync, ASyncWaitsOutTheGatherAndChangesMadeMeanwhileJoinIt)
{
    constexpr auto Gather = milliseconds(1000);
    TTimedSyncs syncs(Gather);
    const TSharedSync::TExpectedChange onItsWay(syncs.shared); // never asks
    const QString place = QStringLiteral("/place");
    EXPECT_EQ(syncs.shared.SyncAfterChange(place), 1); // none before it: at once
    std::thread second([&] { EXPECT_EQ(syncs.shared.SyncAfterChange(place), 2); });
    std::this_thread::sleep_for(milliseconds(50)); // the second sync is still gathering
    EXPECT_EQ(syncs.shared.SyncAfterChange(place), 2);
    second.join();
    ASSERT_EQ(syncs.starts.size(), 2U);
    // Timed inside the syncs, a moment after each began.
    EXPECT_GE(syncs.starts[1] - syncs.starts[0], Gather - milliseconds(1));
}

// A sync gathers only until every change on its way is made: with nothing
// more to come, as after a batch's last file, it starts
// at once.
TEST(SharedSync, ASyncStartsOnceNoChangeIsOnItsWay)
{
    constexpr auto Gather = milliseconds(5000);
    TTimedSyncs syncs(Gather);
    const QString place = QStringLiteral("/place");
    std::optional<TSharedSync::TExpectedChange> last;
    last.emplace(syncs.shared);
    EXPECT_EQ(syncs.shared.SyncAfterChange(place), 1);
    std::thread gathering([&] { EXPECT_EQ(syncs.shared.SyncAfterChange(place), 2); });
    std::this_thread::sleep_for(milliseconds(200)); // the second sync is gathering
    last.reset();                                   // the last change is made: the gathering sync starts now
    gathering.join();
    EXPECT_EQ(syncs.shared.SyncAfterChange(place), 3); // nothing on its way
    ASSERT_EQ(syncs.starts.size(), 3U);
    EXPECT_LT(syncs.starts[2] - syncs.starts[0], Gather / 2);
}

// A place whose syncs cost nothing, such as one in memory, gathers nothing:
// each change is synced at once.
TEST(SharedSync, APlaceWhoseSyncsAreQuickIsSyncedAtOnce)
{
    int syncs = 0;
    TSharedSync shared([&](const QString &) { return ++syncs; }, milliseconds(5000));
    const TSharedSync::TExpectedChange onItsWay(shared);
    const auto start = steady_clock::now();
    for (int change = 1; change <= 3; ++change)
        EXPECT_EQ(shared.SyncAfterChange(QStringLiteral("/memory")), change);
    EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
}
