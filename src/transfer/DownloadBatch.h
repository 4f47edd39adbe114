#pragma once

namespace varnix {

class TDownloadJobList;
class TFlowView;
struct TTransferSettings;

// Runs the queued jobs up to 30 at a time, polled between rounds of the
// view's messages, and empties the list. True when no file failed; the
// failures are reported in one message.
bool RunDownloadBatch(TDownloadJobList &jobs, TFlowView &view, const TTransferSettings &settings);

} // namespace varnix
