#include "transfer/DownloadBatch.h"
#include "window/frmMain.h"

namespace varnix {

TFlow TmainForm::Flow() { return {*this, FFetch, FServices.hosts, FServices.manifestKey, FTransfer}; }

int TmainForm::FetchDocument(const QString &Host, const QString &Path, const QString &Destination,
                             QString &Text)
{
    return FFetch.FetchDocument(Host, Path, Destination, Text);
}

void TmainForm::QueueDownload(const QString &Host, const QString &Url, const QString &Destination)
{
    DownloadJobs.Add({.host = Host, .url = Url, .destination = Destination});
}

bool TmainForm::RunDownloadBatch() { return varnix::RunDownloadBatch(DownloadJobs, *this, FTransfer); }

std::optional<QString> TmainForm::FileProgress(const QString &name) const
{
    return FFileProgress ? FFileProgress->Value(name) : std::nullopt;
}

} // namespace varnix
