#include "ManifestPublisher.h"

#include "ManifestSigning.h"
#include "ReleaseFolder.h"
#include "manifest/ManifestTrust.h"
#include "manifest/ManifestXml.h"
#include "platform/TError.h"
#include "platform/WholeFileReplacement.h"
#include "transfer/ServerText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <pugixml.hpp>
#include <sstream>

namespace varnix {

namespace {
// Comments, declaration and layout are read too, and attribute values keep
// their tabs and line breaks, so that what is not published stays as it was.
constexpr unsigned KeepingParse = (pugi::parse_full | pugi::parse_ws_pcdata) & ~pugi::parse_wconv_attribute;

QByteArray ReadManifest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("Cannot read the manifest \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString()));
    return file.readAll();
}

// The parser keeps no line breaks between the declaration, comments and the
// document element; each goes on a line of its own.
QByteArray Text(const pugi::xml_document &manifest)
{
    std::ostringstream text;
    for (const pugi::xml_node node : manifest.children()) {
        node.print(text, "", pugi::format_raw, pugi::encoding_utf8);
        text << '\n';
    }
    return QByteArray::fromStdString(text.str());
}
} // namespace

TPublicationReport PublishManifest(const QString &releaseFolder, const QString &manifestPath,
                                   const TPublicationRequest &request, const QString &secretKeyFile)
{
    const QString signaturePath = SignaturePath(manifestPath);
    const TReleaseFolder release(releaseFolder, {manifestPath, signaturePath});
    pugi::xml_document manifest;
    try {
        manifest = ParseManifest(DecodeServerText(ReadManifest(manifestPath)), KeepingParse);
    } catch (const TError &error) {
        throw TError(QStringLiteral("The manifest \"%1\" cannot be read: %2")
                         .arg(QDir::toNativeSeparators(manifestPath), error.Message()));
    }
    const TPublicationReport report = PublishCatalogue(manifest, release, request);
    const QByteArray published = Text(manifest);
    std::optional<QByteArray> signature;
    if (!secretKeyFile.isEmpty())
        signature = MinisignSignature(secretKeyFile, QFileInfo(manifestPath).fileName(), published);
    ReplaceWholeFile(manifestPath, published);
    if (signature)
        ReplaceWholeFile(signaturePath, *signature);
    return report;
}

} // namespace varnix
