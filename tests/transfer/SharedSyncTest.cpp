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
