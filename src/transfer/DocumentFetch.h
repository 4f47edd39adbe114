#pragma once
#include "DownloadJobs.h"
#include "TransferSettings.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace varnix {

class TFileDownload;
class TFlowView;

// Fetches one document or one file at a time, on a worker, while the view
// keeps handling its messages. A fetch asked for while another runs fails
// at once, so that a command arriving meanwhile cannot nest one.
class TDocumentFetch {
public:
    explicit TDocumentFetch(TFlowView &view, TTransferSettings settings = {})
        : FView(view), FSettings(settings)
    {
    }

    // Document mode (empty Destination): Text := the decoded document and
    // the result is its length. File mode: the file is downloaded into
    // place and the result is its size; it must have the SHA-256 and the
    // size `expected` gives to be put in place, and no more than that size
    // is ever written. 0 means failure.
    int FetchDocument(const QString &Host, const QString &Path, const QString &Destination, QString &Text,
                      const TExpectedHashes &expected = {});

    // Error boxes of file mode; they explain a status or a missing length.
    int QueryHttpStatus(const TFileDownload &request);
    bool QueryContentLength(const TFileDownload &request, quint32 &Length);

    // Whether a document is being fetched.
    bool Busy() const { return FFetchingManifest; }

    // A document's bytes as served, none empty. A failure shows the check's
    // error status with the transfer's reason.
    bool FetchBytes(const QString &host, const QString &path, QByteArray &bytes);
    // A manifest's bytes; a failure shows the check's error status alone.
    bool FetchManifest(const QString &host, const QString &path, QByteArray &bytes);
    // A document whose absence is no error of its own, such as a signature;
    // none when it cannot be fetched or is empty, and nothing is shown.
    std::optional<QByteArray> FetchQuietly(const QString &host, const QString &path);

private:
    int FetchText(const QString &Host, const QString &Path, QString &Text);
    bool FetchQuietly(const QString &Host, const QString &Path, QByteArray &bytes, QString &error);
    int FetchFile(const QString &Host, const QString &Path, const QString &Destination,
                  const TExpectedHashes &file);
    void ShowTransferErrorBox(const QString &reason, const QString &detail);

    TFlowView &FView;
    const TTransferSettings FSettings;
    bool FFetchingManifest = false;
};

// The status line of a check whose documents could not be fetched.
QString CheckErrorStatus();

} // namespace varnix
