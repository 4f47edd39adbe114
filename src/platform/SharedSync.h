#pragma once
#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace varnix {

// Lets threads that each need "a sync of this place that began after my
// change" share one sync: a thread that arrives while none runs starts one
// for every change made so far, later arrivals wait for the next. Thirty
// downloads finishing together then wait for a few disk flushes, not thirty.
// While changes announced as on their way (TExpectedChange) are not yet
// made, a sync waits for them, until `gather` has passed
// since the one before it began, so that a stream of changes shares fewer
// syncs: while a sync writes the file system's own records out, the
// changes that need them wait. With none on its way, nothing is coming to
// join, and a sync starts at once. A place whose syncs have taken under
// 0.1 ms, as those of one in memory do, is synced at once too: its changes
// gain nothing by waiting for company.
class TSharedSync {
public:
    // `sync` makes the place durable; it returns 0 or the OS error number.
    explicit TSharedSync(std::function<int(const QString &place)> sync,
                         std::chrono::milliseconds gather = std::chrono::milliseconds(0))
        : FSync(std::move(sync)), FGather(gather)
    {
    }

    // Call after the change is made. Returns the result of a sync that
    // began after it.
    int SyncAfterChange(const QString &place);

    // A change on its way, from the moment its maker starts on it until it
    // is made (its maker then asks for its sync) or will never come.
    class TExpectedChange {
    public:
        explicit TExpectedChange(TSharedSync &syncs);
        ~TExpectedChange();
        TExpectedChange(const TExpectedChange &) = delete;
        TExpectedChange &operator=(const TExpectedChange &) = delete;

    private:
        TSharedSync &FSyncs;
    };

private:
    bool ChangesToCome() const { return FOnTheWay > 0; }

    struct TPlace {
        quint64 changes = 0; // changes announced so far
        quint64 covered = 0; // changes the last finished sync covered
        int error = 0;       // that sync's result
        bool running = false;
        std::chrono::steady_clock::time_point lastStart = {};
        // Of all its syncs: a thread taken off the processor while it
        // syncs makes a sync look slower, never quicker.
        std::chrono::steady_clock::duration quickest = std::chrono::steady_clock::duration::max();
    };

    std::function<int(const QString &)> FSync;
    const std::chrono::steady_clock::duration FGather;
    std::mutex FLock;
    std::condition_variable FFinished;
    std::condition_variable FArrived; // no expected change is left
    QHash<QString, TPlace> FPlaces;
    int FOnTheWay = 0; // expected changes
};

} // namespace varnix
