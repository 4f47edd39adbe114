#include "TransferLoop.h"

#include "ConnectionLimit.h"
#include "CurlLibrary.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <malloc.h>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace varnix::transfer_loop {

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a pass comes at the least, so that a quiet server or a stop is
// noticed while no socket stirs.
constexpr auto LongestWait = 100ms;

std::atomic<qint64> TheRateLimit{0};

// Transfers free buffers of 64 KiB and more, and each such free makes the
// allocator hand back to the system what lies free at the top of the heap
// once that passes 128 KiB: the next transfers' bytes then land in pages
// mapped anew, and every return flushes each processor's address cache.
// Measured on 1000 small files, one run in three took half as long again
// on the loop's thread. Up to 16 MiB a heap now stay for reuse.
void KeepFreedMemoryForReuse() { ::mallopt(M_TRIM_THRESHOLD, 16 << 20); }

class TLoop {
public:
    explicit TLoop(const TCurlLibrary &library) : FLibrary(library), FMulti(library.multiInit())
    {
        // Every transfer on a connection of its own, also where a host
        // speaks HTTP/2: a lossy link throttles a single connection, and
        // with it every file multiplexed on it.
        FLibrary.multiSetopt(FMulti, CURLMOPT_PIPELINING, long{CURLPIPE_NOTHING});
        KeepFreedMemoryForReuse();
        std::thread([this] { Run(); }).detach();
    }

    // Only the job that finds none waiting wakes the loop: the jobs posted
    // after it, before the loop takes them, ride on that wakeup.
    void Post(std::function<void()> job)
    {
        bool first = false;
        {
            std::lock_guard guard(FLock);
            first = FPosted.empty();
            FPosted.push_back(std::move(job));
        }
        if (first)
            FLibrary.multiWakeup(FMulti);
    }

    void Start(std::unique_ptr<TLoopTransfer> transfer, const QString &host)
    {
        FWaiting.push_back({std::move(transfer), host});
    }

    TTimer After(std::chrono::milliseconds delay, std::function<void()> job)
    {
        const TTimer timer = ++FLastTimer;
        FTimers.emplace(timer, TTimed{Clock::now() + delay, std::move(job)});
        return timer;
    }

    void Cancel(TTimer timer) { FTimers.erase(timer); }

    bool Admit(CURL *handle, qint64 bytes)
    {
        if (TheRateLimit.load(std::memory_order_relaxed) <= 0)
            return true;
        if (FTokens <= 0) {
            if (std::find(FHeldBack.begin(), FHeldBack.end(), handle) == FHeldBack.end())
                FHeldBack.push_back(handle);
            return false;
        }
        // A piece may overdraw the allowance; the next ones wait for it.
        FTokens -= static_cast<double>(bytes);
        return true;
    }

private:
    struct TWaiting {
        std::unique_ptr<TLoopTransfer> transfer;
        QString host;
    };
    struct TTimed {
        Clock::time_point due;
        std::function<void()> job;
    };

    [[noreturn]] void Run()
    {
        for (;;) {
            RunPosted();
            StartWaiting();
            const Clock::time_point now = Clock::now();
            RunDueTimers(now);
            Refill(now);
            int running = 0;
            FLibrary.multiPerform(FMulti, &running);
            ReapFinished();
            EndWhatMustEnd(Clock::now());
            // What the ends just started goes at once: a transfer waits
            // for its connection, never for the next pass.
            StartWaiting();
            int ready = 0;
            FLibrary.multiPoll(FMulti, nullptr, 0, WaitMs(), &ready);
        }
    }

    void RunPosted()
    {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard guard(FLock);
            posted.swap(FPosted);
        }
        for (auto &job : posted)
            job();
    }

    // In the order they came, each once its host has a free connection.
    void StartWaiting()
    {
        if (FWaiting.empty())
            return;
        KeepConnections();
        for (auto waiting = FWaiting.begin(); waiting != FWaiting.end();) {
            if (!TakeConnection(waiting->host)) {
                ++waiting;
                continue;
            }
            CURL *handle = waiting->transfer->Handle();
            FRunning.emplace(handle, std::move(*waiting));
            waiting = FWaiting.erase(waiting);
            if (FLibrary.multiAddHandle(FMulti, handle) != CURLM_OK)
                End(handle, CURLE_FAILED_INIT);
        }
    }

    // The library keeps four idle connections for each transfer under way:
    // a moment with few of them closed connections that the next files then
    // opened again, each with its handshake and a slow start. It keeps what
    // two hosts at their limit use.
    void KeepConnections()
    {
        const long kept = 2L * ConnectionsPerHost();
        if (kept == FKeptConnections)
            return;
        FLibrary.multiSetopt(FMulti, CURLMOPT_MAXCONNECTS, kept);
        FKeptConnections = kept;
    }

    void RunDueTimers(Clock::time_point now)
    {
        std::vector<TTimer> due;
        for (const auto &[timer, timed] : FTimers)
            if (timed.due <= now)
                due.push_back(timer);
        for (const TTimer timer : due) {
            const auto found = FTimers.find(timer);
            if (found == FTimers.end())
                continue; // cancelled by a job before it
            const std::function<void()> job = std::move(found->second.job);
            FTimers.erase(found);
            job();
        }
    }

    // The allowance grows with the time passed, up to a tenth of a second's
    // worth; transfers held back go on while some is left.
    void Refill(Clock::time_point now)
    {
        const qint64 limit = TheRateLimit.load(std::memory_order_relaxed);
        const double elapsed = std::chrono::duration<double>(now - FLastRefill).count();
        FLastRefill = now;
        if (limit <= 0) {
            FTokens = 0;
            ResumeHeldBack();
            return;
        }
        const double ceiling = std::max(static_cast<double>(limit) / 10, 65536.0);
        FTokens = std::min(ceiling, FTokens + elapsed * static_cast<double>(limit));
        if (FTokens > 0)
            ResumeHeldBack();
    }

    void ResumeHeldBack()
    {
        std::vector<CURL *> heldBack;
        heldBack.swap(FHeldBack);
        for (CURL *handle : heldBack)
            if (FRunning.contains(handle))
                FLibrary.easyPause(handle, CURLPAUSE_CONT); // may hold it back again
    }

    void ReapFinished()
    {
        int left = 0;
        while (CURLMsg *message = FLibrary.multiInfoRead(FMulti, &left)) {
            if (message->msg == CURLMSG_DONE)
                End(message->easy_handle, message->data.result);
        }
    }

    void EndWhatMustEnd(Clock::time_point now)
    {
        std::vector<CURL *> ending;
        for (auto &[handle, running] : FRunning)
            if (running.transfer->MustEnd(now))
                ending.push_back(handle);
        for (CURL *handle : ending)
            End(handle, CURLE_ABORTED_BY_CALLBACK);
    }

    // Taken out of the running ones first: what the transfer's end starts
    // may start others.
    void End(CURL *handle, CURLcode code)
    {
        const auto found = FRunning.find(handle);
        if (found == FRunning.end())
            return;
        TWaiting ended = std::move(found->second);
        FRunning.erase(found);
        FLibrary.multiRemoveHandle(FMulti, handle);
        std::erase(FHeldBack, handle);
        GiveConnection(ended.host);
        ended.transfer->Finish(code);
    }

    int WaitMs() const
    {
        {
            std::lock_guard guard(FLock);
            if (!FPosted.empty())
                return 0;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(LongestWait);
        long libraryWait = -1;
        FLibrary.multiTimeout(FMulti, &libraryWait);
        if (libraryWait >= 0)
            wait = std::min(wait, std::chrono::milliseconds(libraryWait));
        const Clock::time_point now = Clock::now();
        for (const auto &[timer, timed] : FTimers)
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(
                                      std::max(timed.due - now, Clock::duration::zero())));
        const qint64 limit = TheRateLimit.load(std::memory_order_relaxed);
        if (!FHeldBack.empty() && limit > 0)
            wait = std::min(wait, std::chrono::milliseconds(
                                      1 + static_cast<qint64>(-FTokens * 1000 / static_cast<double>(limit))));
        return static_cast<int>(std::max(wait, std::chrono::milliseconds(0)).count());
    }

    const TCurlLibrary &FLibrary;
    CURLM *const FMulti;
    mutable std::mutex FLock;
    std::vector<std::function<void()>> FPosted; // under FLock
    // The rest belongs to the loop's thread.
    std::deque<TWaiting> FWaiting;
    std::unordered_map<CURL *, TWaiting> FRunning;
    std::map<TTimer, TTimed> FTimers;
    TTimer FLastTimer = 0;
    double FTokens = 0;
    Clock::time_point FLastRefill = Clock::now();
    std::vector<CURL *> FHeldBack;
    long FKeptConnections = 0;
};

TLoop *Loop()
{
    // Never destroyed: its thread runs until the process ends.
    static TLoop *loop = []() -> TLoop * {
        const TCurlLibrary *library = Curl();
        return library ? new TLoop(*library) : nullptr;
    }();
    return loop;
}
} // namespace

bool Available() { return Loop() != nullptr; }

void Post(std::function<void()> job) { Loop()->Post(std::move(job)); }

void Start(std::unique_ptr<TLoopTransfer> transfer, const QString &host)
{
    Loop()->Start(std::move(transfer), host);
}

TTimer After(std::chrono::milliseconds delay, std::function<void()> job)
{
    return Loop()->After(delay, std::move(job));
}

void Cancel(TTimer timer) { Loop()->Cancel(timer); }

void SetRateLimit(qint64 bytesPerSecond) { TheRateLimit = std::max<qint64>(bytesPerSecond, 0); }

qint64 RateLimit() { return TheRateLimit; }

bool Admit(CURL *handle, qint64 bytes) { return Loop()->Admit(handle, bytes); }

} // namespace varnix::transfer_loop
