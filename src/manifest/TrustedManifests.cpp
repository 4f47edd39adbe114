#include "manifest/TrustedManifests.h"

#include "manifest/ManifestTimestamps.h"
#include "manifest/ReadManifests.h"
#include "platform/CurrentFolder.h"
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

std::optional<QString> Kept(const TFlow &flow, const QString &host, const QString &path)
{
    return flow.readManifests ? flow.readManifests->Find(host, path) : std::nullopt;
}

std::optional<QString> Keep(const TFlow &flow, const QString &host, const QString &path,
                            std::optional<QString> text)
{
    if (flow.readManifests && text)
        flow.readManifests->Keep(host, path, *text);
    return text;
}
} // namespace

std::optional<QString> FetchTrustedManifest(const TFlow &flow, const QString &host, const QString &path,
                                            TManifestKind kind)
{
    if (auto kept = Kept(flow, host, path))
        return kept;
    QByteArray bytes;
    if (!flow.fetch.FetchManifest(host, path, bytes))
        return std::nullopt;
    return Keep(flow, host, path, TrustedText(flow, host, path, kind, bytes, TRefusalNotice::StatusAndBox));
}

std::optional<QString> FetchTrustedDocument(const TFlow &flow, const QString &host, const QString &path,
                                            TManifestKind kind, TRefusalNotice notice)
{
    if (auto kept = Kept(flow, host, path))
        return kept;
    QByteArray bytes;
    if (!flow.fetch.FetchBytes(host, path, bytes))
        return std::nullopt;
    return Keep(flow, host, path, TrustedText(flow, host, path, kind, bytes, notice));
}

} // namespace varnix
