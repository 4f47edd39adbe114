/*
 * Run queues work under the lock and wakes one thread, while each thread loops in Serve, taking
 * the oldest item and running it.
 */
#include "WorkerThreads.h"

#include <thread>

namespace varnix {

TWorkerThreads::TWorkerThreads(int count)
{
    for (int thread = 0; thread < count; ++thread)
        std::thread([this] { Serve(); }).detach();
}

void TWorkerThreads::Run(std::function<void()> work)
{
    {
        std::lock_guard guard(FLock);
        FQueue.push_back(std::move(work));
    }
    FWork.notify_one();
}

void TWorkerThreads::Serve()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock guard(FLock);
            // The predicate handles spurious wakeups and work queued before this thread began
            // waiting.
            FWork.wait(guard, [this] { return !FQueue.empty(); });
            work = std::move(FQueue.front());
            FQueue.pop_front();
        }
        // Called with the lock released, so other threads can queue and take work meanwhile.
        work();
    }
}

} // namespace varnix
