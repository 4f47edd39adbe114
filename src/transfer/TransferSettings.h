#pragma once
#include "platform/HttpGet.h"

#include <chrono>
#include <functional>

namespace varnix {

// How the transfers of one program talk to the servers: the window makes
// them from its services, so that tests can shorten them, and its
// preferences; the command-line program from its options.
struct TTransferSettings {
    THttpTimeouts timeouts = {};
    // The pause before a batch file's first retry; it doubles for each
    // further one.
    std::chrono::milliseconds firstRetryPause{1000};
    // The most bytes a second a batch receives, all its files together;
    // 0: no limit.
    qint64 maxDownloadRate = 0;
    // Asked while transfers run whether the person asked to stop them (a
    // terminal's Ctrl-C): a batch then starts no more transfers and stops
    // the running ones, and a fetch stops. None: transfers run to their
    // end, as the window's do, which closes only when no transfer runs.
    std::function<bool()> stopRequested = {};

    bool StopRequested() const { return stopRequested && stopRequested(); }
};

} // namespace varnix
