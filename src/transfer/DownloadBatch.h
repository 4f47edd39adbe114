#pragma once
#include "DownloadJobs.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace varnix {

class TFlowView;
struct TTransferSettings;

// A job whose file a batch put in place, with the CRC-32 of the bytes that
// arrived when all of them were hashed on the way.
struct TPlacedFile {
    TDownloadJob job;
    std::optional<std::uint32_t> arrivedCrc32;
};

// Runs the queued jobs up to 30 at a time, polled between rounds of the
// view's messages, and empties the list. True when no file failed; the
// failures are reported in one message. The files put in place go to
// `placed` when given, also when others failed.
bool RunDownloadBatch(TDownloadJobList &jobs, TFlowView &view, const TTransferSettings &settings,
                      std::vector<TPlacedFile> *placed = nullptr);

} // namespace varnix
