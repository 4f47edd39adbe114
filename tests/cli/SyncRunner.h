#pragma once
#include "support/ChildProcess.h"
#include "support/ProductServers.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace varnix::test {

// What a run of varnix-sync left: its exit code (none when it did not end
// by itself in time) and its two outputs.
struct SyncResult {
    std::optional<int> exitCode;
    QString output;
    QString errors;
    // The output's lines, each read as a JSON object; a line that is not
    // one fails the test.
    std::vector<QJsonObject> JsonLines() const;
};

// Runs the real varnix-sync as a process of its own, on the program folder
// and against the two servers of `servers`.
class SyncRunner {
public:
    explicit SyncRunner(ProductServers &servers) : FServers(servers) {}

    // Runs "varnix-sync ARGUMENTS --dir <program folder>" to its end.
    SyncResult Run(const QStringList &arguments);
    // Starts it, for a test that acts while it runs; Finish waits for its end.
    void Start(const QStringList &arguments);
    SyncResult Finish(int timeoutMs = 60000);
    ChildProcess &Child() { return FChild; }

    // The program started, and whether --dir is added.
    QString program = QStringLiteral(VARNIX_SYNC_PROGRAM);
    bool namesFolder = true;
    bool catalogueUp = true;
    bool botUp = true;

private:
    ProductServers &FServers;
    QTemporaryDir FOutputs;
    ChildProcess FChild;
};

// The part files a batch leaves beside its destinations, below the folder.
QStringList PartFilesBelow(const QString &folder);

} // namespace varnix::test
