/*
 * Signs a manifest's bytes by running the minisign program on a temporary copy and reading back
 * the signature file it leaves there. The key file is looked at first, to learn whether a password
 * is needed and where it can come from. The process's channels follow from that: a password from a
 * file is written to its standard input, otherwise a terminal, when there is one, is passed
 * through to it.
 */
#include "ManifestSigning.h"

#include "platform/TError.h"
#include "platform/Terminal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace varnix {

namespace {
QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

QByteArray ReadFile(const QString &path, const QString &what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("Cannot read the %1 %2: %3").arg(what, Native(path), file.errorString()));
    return file.readAll();
}

void WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // The flush brings out a write error that buffering could hold back until the file closes,
    // where it would go unnoticed.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        throw TError(QStringLiteral("Cannot write \"%1\": %2").arg(Native(path), file.errorString()));
}

// Whether minisign will ask for the key's password: its key data names the
// function that derives the key from it ("Sc"), or none (two zero bytes).
bool KeyHasPassword(const QString &secretKeyFile)
{
    const QList<QByteArray> lines = ReadFile(secretKeyFile, QStringLiteral("secret key")).split('\n');
    // The key data is the base64 text on the second line. value(1) gives an empty array when there
    // is no such line, so the size test may come after it.
    const QByteArray data = QByteArray::fromBase64(lines.value(1).trimmed());
    if (lines.size() < 2 || data.size() < 4 || !data.startsWith("Ed"))
        throw TError(QStringLiteral("%1 is not a minisign secret key.").arg(Native(secretKeyFile)));
    return data.mid(2, 2) != QByteArray(2, '\0');
}
} // namespace

QString TrustedComment(const TSignedStatement &statement)
{
    QString comment = QStringLiteral("timestamp:%1 file:%2 kind:%3")
                          .arg(statement.timestamp)
                          .arg(statement.file, statement.kind);
    if (statement.expires)
        comment += QStringLiteral(" expires:%1").arg(*statement.expires);
    return comment;
}

QByteArray MinisignSignature(const TSigningKey &key, const QString &trustedComment, const QByteArray &content)
{
    std::optional<QByteArray> password;
    // For a key without a password, password stays unset and a password file that was given is not
    // opened.
    if (KeyHasPassword(key.secretKeyFile)) {
        if (!key.passwordFile.isEmpty())
            password = ReadFile(key.passwordFile, QStringLiteral("password file")).split('\n').value(0);
        else if (!IsTerminal(stdin))
            throw TError(QStringLiteral("The key %1 has a password and there is no terminal to ask for it; "
                                        "give it with --password-file.")
                             .arg(Native(key.secretKeyFile)));
    }
    // Signed in a folder of its own, so that nothing is left beside the
    // manifest.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw TError(QStringLiteral("Cannot create a temporary folder: %1").arg(folder.errorString()));
    const QString copy = folder.filePath(QStringLiteral("manifest"));
    WriteFile(copy, content);

    QProcess minisign;
    // On a terminal minisign asks for the password itself, when it needs one.
    const bool asks = !password && IsTerminal(stdin);
    // The error output of minisign is shown either way; its standard output is passed on only when
    // it may talk with the user on the terminal.
    minisign.setProcessChannelMode(asks ? QProcess::ForwardedChannels : QProcess::ForwardedErrorChannel);
    if (asks)
        minisign.setInputChannelMode(QProcess::ForwardedInputChannel);
    minisign.start(QStringLiteral("minisign"),
                   {QStringLiteral("-S"), QStringLiteral("-s"), key.secretKeyFile, QStringLiteral("-t"),
                    trustedComment, QStringLiteral("-m"), copy});
    if (!minisign.waitForStarted())
        throw TError(
            QStringLiteral("minisign cannot be started (%1); it comes with Debian's package minisign.")
                .arg(minisign.errorString()));
    if (password)
        minisign.write(*password + '\n');
    // After the password, or at once when there is none, minisign gets an end of input, so it
    // cannot wait for more.
    if (!asks)
        minisign.closeWriteChannel();
    // -1 lifts the default limit of 30 seconds, which a user typing a password may exceed.
    minisign.waitForFinished(-1);
    QFile signature(copy + QStringLiteral(".minisig"));
    if (minisign.exitStatus() != QProcess::NormalExit || minisign.exitCode() != 0 ||
        !signature.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("minisign did not sign the manifest with the key %1.")
                         .arg(Native(key.secretKeyFile)));
    // Read into memory here, because the temporary folder is removed with its content when the
    // function returns.
    return signature.readAll();
}

} // namespace varnix
