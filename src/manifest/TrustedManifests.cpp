#include "catalogue/TrustedManifests.h"

#include "platform/CurrentFolder.h"
#include "settings/ManifestTimestamps.h"
#include "transfer/DocumentFetch.h"
#include "transfer/Flow.h"
#include "transfer/FlowView.h"
#include "transfer/ServerText.h"

#include <QCoreApplication>

namespace varnix {

namespace {
std::optional<QString> TrustedText(const TFlow &flow, const QString &host, const QString &path,
                                   TManifestKind kind, const QByteArray &bytes, TRefusalNotice notice)
{
    if (!flow.manifestKey.isEmpty()) {
        TManifestTimestamps timestamps(TManifestTimestamps::FileIn(CurrentFolder()));
        const TManifestTrust trust(flow.manifestKey, timestamps);
        const TManifestVerdict verdict =
            trust.Judge(path, kind, bytes, flow.fetch.FetchQuietly(host, SignaturePath(path)));
        if (!verdict.accepted) {
            if (notice == TRefusalNotice::StatusAndBox) {
                flow.view.ShowStatus(CheckErrorStatus());
                flow.view.ShowMessage(
                    {QCoreApplication::applicationName(), verdict.message, TFlowMessage::Critical, false});
            }
            return std::nullopt;
        }
    }
    return DecodeServerText(bytes);
}
} // namespace

std::optional<QString> FetchTrustedManifest(const TFlow &flow, const QString &host, const QString &path,
                                            TManifestKind kind)
{
    QByteArray bytes;
    if (!flow.fetch.FetchManifest(host, path, bytes))
        return std::nullopt;
    return TrustedText(flow, host, path, kind, bytes, TRefusalNotice::StatusAndBox);
}

std::optional<QString> FetchTrustedDocument(const TFlow &flow, const QString &host, const QString &path,
                                            TManifestKind kind, TRefusalNotice notice)
{
    QByteArray bytes;
    if (!flow.fetch.FetchBytes(host, path, bytes))
        return std::nullopt;
    return TrustedText(flow, host, path, kind, bytes, notice);
}

} // namespace varnix
