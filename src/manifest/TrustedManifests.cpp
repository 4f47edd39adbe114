/*
 * Fetches manifests and hands out their text only after the trust check has passed. Both public
 * fetch functions look among the flow's kept manifests first, then call FetchTrusted with the
 * TDocumentFetch member that is to load the bytes, and keep the text that comes back. A failed or
 * refused manifest is not kept, so the next call fetches it again. ReadCatalogue then parses such
 * a text, or reuses the flow's catalogue.
 */
#include "manifest/TrustedManifests.h"

#include "manifest/ManifestTimestamps.h"
#include "manifest/ReadManifests.h"
#include "platform/CurrentFolder.h"
#include "transfer/DocumentFetch.h"
#include "transfer/Flow.h"
#include "transfer/FlowView.h"
#include "transfer/ServerText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace varnix {

namespace {
// The maker's tool puts the new signature in place just before the new
// manifest; a manifest fetched just before that meets the new signature.
// This long later both are new.
constexpr int RepublishPauseMs = 500;

// A pause in which the window stays responsive.
void PauseHandlingMessages(int milliseconds)
{
    // Events are handled inside exec(), so other handlers of the program can run before this
    // returns.
    QEventLoop pause;
    QTimer::singleShot(milliseconds, &pause, &QEventLoop::quit);
    pause.exec();
}

using TFetchMember = bool (TDocumentFetch::*)(const QString &, const QString &, QByteArray &);

std::optional<QString> FetchTrusted(const TFlow &flow, const QString &host, const QString &path,
                                    TManifestKind kind, TFetchMember fetch, TRefusalNotice notice)
{
    QByteArray bytes;
    if (!(flow.fetch.*fetch)(host, path, bytes))
        return std::nullopt;
    // Without a key neither the signature is fetched nor the timestamp store opened.
    if (flow.manifestKey.isEmpty())
        return DecodeServerText(bytes);
    // Declared before `trust`, which holds a reference to it and so must be destroyed first.
    TManifestTimestamps timestamps(TManifestTimestamps::FileIn(CurrentFolder()));
    const TManifestTrust trust(flow.manifestKey, timestamps);
    TManifestVerdict verdict =
        trust.Judge(path, kind, bytes, flow.fetch.FetchQuietly(host, SignaturePath(path)));
    if (verdict.mayPassAgain) {
        PauseHandlingMessages(RepublishPauseMs);
        // The manifest is fetched again before its signature, into the same `bytes`: what is
        // judged now is also what is decoded below. There is no third try; a second mismatch is
        // refused like any other.
        if (!(flow.fetch.*fetch)(host, path, bytes))
            return std::nullopt;
        verdict = trust.Judge(path, kind, bytes, flow.fetch.FetchQuietly(host, SignaturePath(path)));
    }
    if (!verdict.accepted) {
        if (notice == TRefusalNotice::StatusAndBox) {
            flow.view.ShowStatus(CheckErrorStatus());
            flow.view.ShowMessage(
                {QCoreApplication::applicationName(), verdict.message, TFlowMessage::Critical, false});
        }
        return std::nullopt;
    }
    // Decoded from the very bytes that were judged; fetching again here would return text no
    // signature was checked for.
    return DecodeServerText(bytes);
}

std::optional<QString> Kept(const TFlow &flow, const QString &host, const QString &path)
{
    // A flow without a store finds nothing, so each call goes to the server.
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
    // The lookup goes by host and path alone: a kept text is returned whatever `kind` is passed,
    // without another fetch or judgement.
    if (auto kept = Kept(flow, host, path))
        return kept;
    return Keep(
        flow, host, path,
        FetchTrusted(flow, host, path, kind, &TDocumentFetch::FetchManifest, TRefusalNotice::StatusAndBox));
}

std::optional<QString> FetchTrustedDocument(const TFlow &flow, const QString &host, const QString &path,
                                            TManifestKind kind, TRefusalNotice notice)
{
    if (auto kept = Kept(flow, host, path))
        return kept;
    return Keep(flow, host, path, FetchTrusted(flow, host, path, kind, &TDocumentFetch::FetchBytes, notice));
}

std::shared_ptr<const TCatalogueManifest> ReadCatalogue(const TFlow &flow, const QString &text)
{
    // The store parses again only when the text differs from the last one; without a store each
    // call parses anew.
    if (flow.readManifests)
        return flow.readManifests->Catalogue(text);
    return std::make_shared<const TCatalogueManifest>(ReadCatalogueManifest(text));
}

} // namespace varnix
