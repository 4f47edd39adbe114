#pragma once
#include "platform/ServerHosts.h"

#include <QString>

namespace varnix {

class TDocumentFetch;
class TFlowView;

// What every product flow works with: the view it reports to, the fetch
// of its documents, the two servers, and the maker's public key (minisign's
// "RW…" line) that every manifest must be signed with; empty: manifests
// are read unsigned.
struct TFlow {
    TFlowView &view;
    TDocumentFetch &fetch;
    ServerHosts hosts;
    QString manifestKey = {};
    // Checks read every local file, trusting nothing remembered from
    // earlier checks and downloads.
    bool verifyEveryFile = false;
};

} // namespace varnix
