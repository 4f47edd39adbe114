#pragma once
#include "platform/ServerHosts.h"

namespace varnix {

class TDocumentFetch;
class TFlowView;

// What every product flow works with: the view it reports to, the fetch
// of its documents, and the two servers.
struct TFlow {
    TFlowView &view;
    TDocumentFetch &fetch;
    ServerHosts hosts;
};

} // namespace varnix
