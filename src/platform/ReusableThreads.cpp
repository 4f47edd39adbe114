#include "ReusableThreads.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
        {
            std::lock_guard guard(FLock);
            thread->job = std::move(job);
        }
        thread->go.notify_one();
    }

private:
    // An idle thread ends after this long, so a program that rests in the
    // tray between batches does not keep thirty threads.
    static constexpr auto IdleLife = 30s;

    // A condition variable rather than a semaphore: the library's
    // semaphore spins and yields before it sleeps, which thirty threads on
    // two cores pay for with every small file.
    struct Thread {
        std::function<void()> job; // set under FLock while the thread is idle
        std::condition_variable go;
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
        std::unique_lock guard(FLock);
        if (thread.go.wait_for(guard, IdleLife, [&thread] { return bool(thread.job); }))
            return true;
        const auto found = std::find(FIdle.begin(), FIdle.end(), &thread);
        if (found != FIdle.end()) {
            FIdle.erase(found);
            return false;
        }
        thread.go.wait(guard, [&thread] { return bool(thread.job); });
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
