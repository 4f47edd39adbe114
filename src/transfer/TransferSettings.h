#pragma once
#include "platform/HttpGet.h"

#include <chrono>

namespace varnix {

// How the transfers of one program talk to the servers: the window takes
// them from its services, so that tests can shorten them; the command-line
// program keeps the defaults.
struct TTransferSettings {
    HttpTimeouts timeouts = {};
    // The pause before a batch file's first retry; it doubles for each
    // further one.
    std::chrono::milliseconds firstRetryPause{1000};
};

} // namespace varnix
