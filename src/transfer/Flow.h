#pragma once
#include "platform/ServerHosts.h"
#include "transfer/TransferSettings.h"

#include <QString>

namespace varnix {

class TDocumentFetch;
class TFlowView;
class TReadManifests;

// What every product flow works with: the view it reports to, the fetch
// of its documents, the two servers, the maker's public key (minisign's
// "RW…" line) that every manifest must be signed with (empty: manifests
// are read unsigned), and how its downloads talk to the servers.
struct TFlow {
    TFlowView &view;
    TDocumentFetch &fetch;
    TServerHosts hosts;
    QString manifestKey = {};
    TTransferSettings transfer = {};
    // Where a manifest already read is kept for the rest of the operation;
    // none: every read fetches it again.
    TReadManifests *readManifests = nullptr;
    // Checks read every local file, trusting nothing remembered from
    // earlier checks and downloads.
    bool verifyEveryFile = false;
};

} // namespace varnix
