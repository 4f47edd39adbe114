/*
 * Makes key pairs and signatures by running the minisign tool, with its files in a temporary
 * folder that each key object owns. The constructor generates the pair there and keeps the public
 * line. Sign writes its bytes to a file in that folder and hands over to SignFile, which runs the
 * tool and reads the signature file back; SignManifest takes the same path with a comment from
 * ManifestComment. A failed run leaves an empty result and prints the tool's output to stderr.
 */
#include "MinisignKey.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace varnix::test {

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

bool RunMinisign(const QStringList &arguments, const QByteArray &input)
{
    QProcess minisign;
    minisign.setProcessChannelMode(QProcess::MergedChannels);
    minisign.start(QStringLiteral("minisign"), arguments);
    minisign.write(input);
    // Gives the tool an end of input, so that a read beyond the supplied bytes ends instead of
    // waiting.
    minisign.closeWriteChannel();
    // False when the tool could not start as well as when it is still running after 30 seconds; in
    // that case the QProcess destructor kills it.
    const bool ran = minisign.waitForFinished(30000);
    const QByteArray output = minisign.readAll();
    if (ran && minisign.exitStatus() == QProcess::NormalExit && minisign.exitCode() == 0)
        return true;
    std::fprintf(stderr, "minisign %s failed: %s%s\n", qPrintable(arguments.join(u' ')),
                 qPrintable(minisign.errorString()), output.constData());
    return false;
}

MinisignKey::MinisignKey(const QByteArray &password)
{
    const QString publicFile = FFolder.filePath(QStringLiteral("minisign.pub"));
    QStringList arguments{QStringLiteral("-G"), QStringLiteral("-p"), publicFile, QStringLiteral("-s"),
                          SecretKeyFile()};
    // Without a terminal, minisign reads the password and its repetition
    // from its input.
    if (password.isEmpty())
        arguments << QStringLiteral("-W");
    if (!RunMinisign(arguments, password.isEmpty() ? QByteArray() : password + '\n' + password + '\n'))
        return;
    // The file's second line is the key; the first is an untrusted comment.
    FPublicLine = QString::fromLatin1(ReadAll(publicFile).split('\n').value(1).trimmed());
}

QByteArray MinisignKey::SignFile(const QString &path, Kind kind, const QString &trustedComment) const
{
    const QString signature = FFolder.filePath(QStringLiteral("last.minisig"));
    // Every call reuses this file name, so an earlier signature is removed before it could be read
    // as this call's result.
    QFile::remove(signature);
    QStringList arguments{QStringLiteral("-S"),
                          QStringLiteral("-s"),
                          SecretKeyFile(),
                          QStringLiteral("-x"),
                          signature,
                          QStringLiteral("-m"),
                          path};
    if (kind == Kind::Legacy)
        arguments << QStringLiteral("-l");
    if (!trustedComment.isEmpty())
        arguments << QStringLiteral("-t") << trustedComment;
    return RunMinisign(arguments) ? ReadAll(signature) : QByteArray();
}

QByteArray MinisignKey::Sign(const QByteArray &content, Kind kind, const QString &trustedComment) const
{
    const QString path = FFolder.filePath(QStringLiteral("message"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return {};
    // Flushes the buffered bytes to the file; minisign is a separate process and would otherwise
    // sign incomplete content.
    file.close();
    return SignFile(path, kind, trustedComment);
}

QByteArray MinisignKey::SignManifest(const QByteArray &content, const QString &requestPath,
                                     const QString &kind, std::optional<qint64> signedAt,
                                     std::optional<qint64> expires) const
{
    return Sign(
        content, Kind::Prehashed,
        ManifestComment(requestPath, kind, signedAt.value_or(QDateTime::currentSecsSinceEpoch()), expires));
}

QString ManifestComment(const QString &requestPath, const QString &kind, qint64 signedAt,
                        std::optional<qint64> expires)
{
    // Tabs separate the fields: 100, "/a.xml" and "bot" with expiry 200 give timestamp:100,
    // file:/a.xml, kind:bot and expires:200. Path and kind go into one arg call, so a "%3" inside
    // the path is not taken for a placeholder.
    QString comment = QStringLiteral("timestamp:%1\tfile:%2\tkind:%3").arg(signedAt).arg(requestPath, kind);
    if (expires)
        comment += QStringLiteral("\texpires:%1").arg(*expires);
    return comment;
}

} // namespace varnix::test
