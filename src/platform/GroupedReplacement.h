#pragma once
#include "DurableFile.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varnix {

// Puts written files in place in groups that share their waits for the
// disk. A group is every file handed over while the group before it was
// being synced: one sync brings the data of all of them to the disk, then
// each is renamed over its destination, and the next sync brings the
// renames there, together with the data of the next group. At every
// instant a destination holds its old content or the whole new one, and a
// file counts as replaced only once its rename is durable. A sync serves
// one file system; files on several get one each.
class TGroupedReplacement {
public:
    // How one handed-over file fared.
    class TReplacement {
    public:
        // Turns true once, after the file's group.
        bool Done() const { return FDone.load(std::memory_order_acquire); }
        // 0, or the OS error number of the sync or rename that failed the
        // file. A failed sync of the data leaves the destination as it was.
        int Error() const { return FError; }

    private:
        friend class TGroupedReplacement;
        void Finish(int error);
        int FError = 0;
        std::atomic<bool> FDone{false};
    };

    // `sync` makes durable what was written on the file system holding a
    // folder and returns 0 or the OS error number; `groupDone` runs on the
    // groups' thread whenever files have been reported.
    explicit TGroupedReplacement(std::function<void()> groupDone,
                                 std::function<int(const QString &folder)> sync = SyncFileSystemOf);
    // Finishes every group handed over.
    ~TGroupedReplacement();
    TGroupedReplacement(const TGroupedReplacement &) = delete;
    TGroupedReplacement &operator=(const TGroupedReplacement &) = delete;

    // Hands over the written and closed file `from`, to be renamed over
    // `to` in the next group. `cleanUp` runs on the groups' thread once the
    // file has fared either way, before it is reported, so that a caller's
    // thread never waits for the disk to tidy up.
    std::shared_ptr<const TReplacement> Replace(const QString &from, const QString &to,
                                                std::function<void()> cleanUp = {});

private:
    struct TFile {
        QString from;
        QString to;
        std::function<void()> cleanUp;
        std::shared_ptr<TReplacement> outcome;
        void Finish(int error) const;
    };
    void RunGroups();
    // Syncs, reports the files renamed in the round before and renames
    // those written; returns the files it renamed.
    std::vector<TFile> RunRound(std::vector<TFile> &written, const std::vector<TFile> &renamed);

    const std::function<void()> FGroupDone;
    const std::function<int(const QString &)> FSync;
    std::mutex FLock;
    std::condition_variable FHandedOver;
    std::vector<TFile> FWaiting;
    bool FEnding = false;
    std::thread FThread; // last, so that it starts with everything above in place
};

} // namespace varnix
