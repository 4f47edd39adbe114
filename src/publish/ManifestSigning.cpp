#include "ManifestSigning.h"

#include "platform/TError.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace varnix {

namespace {
void WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        throw TError(QStringLiteral("Cannot write \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString()));
}
} // namespace

QByteArray MinisignSignature(const QString &secretKeyFile, const QString &fileName, const QByteArray &content)
{
    // Signed in a folder of its own under the manifest's name, so that the
    // trusted comment names the manifest and nothing is left beside it.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw TError(QStringLiteral("Cannot create a temporary folder: %1").arg(folder.errorString()));
    const QString copy = folder.filePath(fileName);
    WriteFile(copy, content);

    QProcess minisign;
    minisign.setProcessChannelMode(QProcess::ForwardedChannels);
    minisign.setInputChannelMode(QProcess::ForwardedInputChannel);
    minisign.start(QStringLiteral("minisign"),
                   {QStringLiteral("-S"), QStringLiteral("-s"), secretKeyFile, QStringLiteral("-m"), copy});
    if (!minisign.waitForStarted())
        throw TError(
            QStringLiteral("minisign cannot be started (%1); it comes with Debian's package minisign.")
                .arg(minisign.errorString()));
    minisign.waitForFinished(-1);
    QFile signature(copy + QStringLiteral(".minisig"));
    if (minisign.exitStatus() != QProcess::NormalExit || minisign.exitCode() != 0 ||
        !signature.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("minisign did not sign the manifest with the key %1.")
                         .arg(QDir::toNativeSeparators(secretKeyFile)));
    return signature.readAll();
}

} // namespace varnix
