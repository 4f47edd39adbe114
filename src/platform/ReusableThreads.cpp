#include "ReusableThreads.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace varnix {

namespace {
using namespace std::chrono_literals;

// Each thread is handed its job directly and sleeps on a signal of its own,
// so starting a job wakes exactly the thread that will run it.
class ReusableThreads {
public:
    void Run(std::function<void()> job)
    {
        Thread *thread = TakeIdle();
        if (!thread) {
            auto created = std::make_unique<Thread>();
            created->job = std::move(job);
            std::thread([this, thread = created.get()] { Serve(thread); }).detach();
            created.release(); // freed by its thread when it ends
            return;
        }
        thread->job = std::move(job);
        thread->go.release();
    }

private:
    // An idle thread ends after this long, so a program that rests in the
    // tray between batches does not keep thirty threads.
    static constexpr auto IdleLife = 30s;

    struct Thread {
        std::function<void()> job;
        std::binary_semaphore go{0};
    };

    Thread *TakeIdle()
    {
        std::lock_guard guard(FLock);
        if (FIdle.empty())
            return nullptr;
        Thread *thread = FIdle.back();
        FIdle.pop_back();
        return thread;
    }

    void Serve(Thread *thread)
    {
        do {
            thread->job();
            thread->job = nullptr; // whatever the job holds goes before the thread waits
            {
                std::lock_guard guard(FLock);
                FIdle.push_back(thread);
            }
        } while (WaitForJob(*thread));
        delete thread;
    }

    // False when the thread has waited its idle life out and left the
    // idle list; a thread taken from the list meanwhile gets its job.
    bool WaitForJob(Thread &thread)
    {
        if (thread.go.try_acquire_for(IdleLife))
            return true;
        {
            std::lock_guard guard(FLock);
            const auto found = std::find(FIdle.begin(), FIdle.end(), &thread);
            if (found != FIdle.end()) {
                FIdle.erase(found);
                return false;
            }
        }
        thread.go.acquire();
        return true;
    }

    std::mutex FLock;
    std::vector<Thread *> FIdle;
};
} // namespace

void RunOnReusableThread(std::function<void()> job)
{
    // Never destroyed: its threads may still wait for work as the process ends.
    static auto *threads = new ReusableThreads;
    threads->Run(std::move(job));
}

} // namespace varnix
