#pragma once
#include <vector>

namespace varnix {

class TDownloadJobList;
class TFlowView;
struct TDownloadJob;
struct TTransferSettings;

// Runs the queued jobs up to 30 at a time, polled between rounds of the
// view's messages, and empties the list. True when no file failed; the
// failures are reported in one message. The jobs whose files were put in
// place go to `placed` when given, also when others failed.
bool RunDownloadBatch(TDownloadJobList &jobs, TFlowView &view, const TTransferSettings &settings,
                      std::vector<TDownloadJob> *placed = nullptr);

} // namespace varnix
