#pragma once
#include "platform/HttpGet.h"

#include <chrono>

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
};

} // namespace varnix
