#include "platform/SharedSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A sync waits until `gather` has passed since the one before it began, and
// a change made meanwhile joins it rather than waiting for one more.
TEST(SharedSync, ASyncWaitsOutTheGatherAndChangesMadeMeanwhileJoinIt)
{
    using namespace std::chrono;
    constexpr auto Gather = milliseconds(1000);
    std::vector<steady_clock::time_point> starts;
    TSharedSync shared(
        [&](const QString &) {
            starts.push_back(steady_clock::now());
            std::this_thread::sleep_for(milliseconds(5)); // a disk's sync takes its time
            return static_cast<int>(starts.size());
        },
        Gather);
    const QString place = QStringLiteral("/place");
    EXPECT_EQ(shared.SyncAfterChange(place), 1); // none before it: at once
    std::thread second([&] { EXPECT_EQ(shared.SyncAfterChange(place), 2); });
    std::this_thread::sleep_for(milliseconds(50)); // the second sync is still gathering
    EXPECT_EQ(shared.SyncAfterChange(place), 2);
    second.join();
    ASSERT_EQ(starts.size(), 2U);
    // Timed inside the syncs, a moment after each began.
    EXPECT_GE(starts[1] - starts[0], Gather - milliseconds(1));
}

// A place whose syncs cost nothing, such as one in memory, gathers nothing:
// each change is synced at once.
TEST(SharedSync, APlaceWhoseSyncsAreQuickIsSyncedAtOnce)
{
    using namespace std::chrono;
    int syncs = 0;
    TSharedSync shared([&](const QString &) { return ++syncs; }, milliseconds(5000));
    const auto start = steady_clock::now();
    for (int change = 1; change <= 3; ++change)
        EXPECT_EQ(shared.SyncAfterChange(QStringLiteral("/memory")), change);
    EXPECT_LT(steady_clock::now() - start, milliseconds(5000));
}
