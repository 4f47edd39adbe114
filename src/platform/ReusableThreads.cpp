#include "ReusableThreads.h"

#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace varnix {

namespace {
// Each thread is handed its job directly and sleeps on a signal of its own,
// so starting a job wakes exactly the thread that will run it.
class ReusableThreads {
public:
    void Run(std::function<void()> job)
    {
        Thread *thread = TakeIdle();
        if (!thread) {
            thread = new Thread; // lives as long as the process, like its thread
            thread->job = std::move(job);
            std::thread([this, thread] { Serve(*thread); }).detach();
            return;
        }
        thread->job = std::move(job);
        thread->go.release();
    }

private:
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

    void Serve(Thread &thread)
    {
        for (;;) {
            thread.job();
            thread.job = nullptr; // whatever the job holds goes before the thread waits
            {
                std::lock_guard guard(FLock);
                FIdle.push_back(&thread);
            }
            thread.go.acquire();
        }
    }

    std::mutex FLock;
    std::vector<Thread *> FIdle;
};
} // namespace

void RunOnReusableThread(std::function<void()> job)
{
    // Never destroyed: its threads wait for work until the process ends.
    static auto *threads = new ReusableThreads;
    threads->Run(std::move(job));
}

} // namespace varnix
