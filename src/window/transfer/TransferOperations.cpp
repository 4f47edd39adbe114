/*
 * Connects the product panel to the transfer code: Flow bundles the panel's view, fetcher, hosts,
 * key and transfer, while QueueDownload collects jobs that RunDownloadBatch later runs together.
 */
#include "transfer/DownloadBatch.h"
#include "window/AppServices.h"
#include "window/catalogue/ProductPanel.h"

namespace varnix {

TFlow TProductPanel::Flow() { return {FView, FFetch, FServices.hosts, FServices.manifestKey, FTransfer}; }

int TProductPanel::FetchDocument(const QString &Host, const QString &Path, const QString &Destination,
                                 QString &Text)
{
    return FFetch.FetchDocument(Host, Path, Destination, Text);
}

void TProductPanel::QueueDownload(const QString &Host, const QString &Url, const QString &Destination)
{
    DownloadJobs.Add({.host = Host, .url = Url, .destination = Destination});
}

// The namespace is spelled out because the plain name would find this member and hide the free
// function.
bool TProductPanel::RunDownloadBatch() { return varnix::RunDownloadBatch(DownloadJobs, FView, FTransfer); }

} // namespace varnix
