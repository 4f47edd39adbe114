#pragma once

namespace varnix {

struct TSyncOptions;

// The exit codes of varnix-sync.
enum TSyncExit : int {
    SyncDone = 0,               // the product is up to date, or the list was printed
    SyncFailed = 1,             // a server, a file or the program folder failed
    SyncUsage = 2,              // a wrong command line, an unknown product or no folder
    SyncFolderBusy = 3,         // another program checks or downloads in the folder
    SyncUpdatesAvailable = 100, // check: files are missing or differ
    SyncStopped = 130,          // Ctrl-C, or the system asked the program to end
};

// Runs the command on the program folder and says what came of it.
int RunSync(const TSyncOptions &options);

} // namespace varnix
