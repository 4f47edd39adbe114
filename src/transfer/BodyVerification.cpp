#include "BodyVerification.h"

#include "platform/ReusableThreads.h"
#include "platform/Sha256.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace varnix {

namespace {
// Smaller bodies are hashed on the transfer's thread: a thread of their own
// would cost more than it saves.
constexpr qint64 HashedHereAtMost = 4 * 1024 * 1024;
// Pieces waiting for the hashing thread; a transfer faster than the hashing
// waits for room rather than filling the memory.
constexpr std::size_t MostWaiting = 32;
} // namespace

// The hashing thread: hashes the pieces handed over, in order, into the
// digest begun on the transfer's thread.
class TBodyVerification::TBackground {
public:
    explicit TBackground(TSha256 &hash) : FHash(hash) {}

    static std::shared_ptr<TBackground> Start(TSha256 &hash)
    {
        auto background = std::make_shared<TBackground>(hash);
        RunOnReusableThread([background] { background->Run(); });
        return background;
    }

    void Push(QByteArrayView piece)
    {
        std::unique_lock lock(FLock);
        FRoom.wait(lock, [this] { return FWaiting.size() < MostWaiting; });
        FWaiting.push_back(piece.toByteArray());
        FWork.notify_one();
    }

    // Waits until the thread is done with the digest; `discard` drops the
    // pieces not yet hashed. False when hashing failed.
    bool Finish(bool discard)
    {
        std::unique_lock lock(FLock);
        FEnding = true;
        if (discard)
            FWaiting.clear();
        FWork.notify_one();
        FFinished.wait(lock, [this] { return FDone; });
        return !FFailed;
    }

private:
    void Run()
    {
        std::unique_lock lock(FLock);
        for (;;) {
            FWork.wait(lock, [this] { return !FWaiting.empty() || FEnding; });
            if (FWaiting.empty())
                break;
            const QByteArray piece = std::move(FWaiting.front());
            FWaiting.pop_front();
            FRoom.notify_one();
            lock.unlock();
            try {
                FHash.Add(piece);
            } catch (const std::exception &) {
                FFailed = true; // read by the owner only once the thread is done
            }
            lock.lock();
        }
        FDone = true;
        FFinished.notify_all();
    }

    TSha256 &FHash;
    std::mutex FLock;
    std::condition_variable FWork;
    std::condition_variable FRoom;
    std::condition_variable FFinished;
    std::deque<QByteArray> FWaiting;
    bool FEnding = false;
    bool FDone = false;
    bool FFailed = false;
};

TBodyVerification::TBodyVerification(std::optional<QString> expectedSha256)
    : FExpected(std::move(expectedSha256)), FHash(FExpected ? std::make_unique<TSha256>() : nullptr)
{
}

TBodyVerification::~TBodyVerification()
{
    // The thread uses the digest: it must be done before the digest goes.
    if (FBackground)
        FBackground->Finish(true);
}

void TBodyVerification::Add(QByteArrayView bytes)
{
    if (!FHash)
        return;
    if (!FBackground && FHashedHere + bytes.size() <= HashedHereAtMost) {
        FHash->Add(bytes);
        FHashedHere += bytes.size();
        return;
    }
    if (!FBackground)
        FBackground = TBackground::Start(*FHash);
    FBackground->Push(bytes);
}

void TBodyVerification::AddRest(TSharedFileReader &file)
{
    if (FHash)
        FHash->AddRest(file);
}

bool TBodyVerification::Matches()
{
    if (FBackground && !FBackground->Finish(false))
        return false;
    return !FHash || FHash->HexDigest() == *FExpected;
}

} // namespace varnix
