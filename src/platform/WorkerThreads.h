#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace varnix {

// A fixed number of threads that run the work handed to them, in the order
// it came. It hands work over through standard locks, which the thread
// sanitizer sees; the locks of Qt's thread pool it cannot see.
class TWorkerThreads {
public:
    // Starts `count` threads. They wait for work until the process ends,
    // so an instance must live as long: keep it in a static that is never
    // destroyed.
    explicit TWorkerThreads(int count);
    TWorkerThreads(const TWorkerThreads &) = delete;
    TWorkerThreads &operator=(const TWorkerThreads &) = delete;

    void Run(std::function<void()> work);

private:
    [[noreturn]] void Serve();

    std::mutex FLock;
    std::condition_variable FWork;
    std::deque<std::function<void()>> FQueue;
};

} // namespace varnix
