#include "platform/ReusableThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

using namespace varnix;
using namespace std::chrono_literals;

// Jobs that can only end together would hang if one waited for a thread.
TEST(ReusableThreads, JobsStartedTogetherAllRunAtOnce)
{
    constexpr int Jobs = 31;
    // Shared, so that jobs left waiting by a failure outlive the test.
    const auto allRunning = std::make_shared<std::latch>(Jobs);
    std::vector<std::future<void>> ended;
    for (int job = 0; job < Jobs; ++job) {
        auto end = std::make_shared<std::promise<void>>();
        ended.push_back(end->get_future());
        RunOnReusableThread([allRunning, end] {
            allRunning->arrive_and_wait();
            end->set_value();
        });
    }
    for (std::future<void> &end : ended)
        ASSERT_EQ(end.wait_for(10s), std::future_status::ready);
}

TEST(ReusableThreads, AJobAfterAnotherRunsOnTheSameThread)
{
    const auto threadOfAJob = [] {
        std::promise<std::thread::id> ran;
        RunOnReusableThread([&ran] { ran.set_value(std::this_thread::get_id()); });
        return ran.get_future().get();
    };
    const std::thread::id first = threadOfAJob();
    std::this_thread::sleep_for(50ms); // lets that thread go back to waiting
    EXPECT_EQ(threadOfAJob(), first);
}
