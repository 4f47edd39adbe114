/*
 * The target stays untouched until the closing ReplaceFileDurably call. A failure on the way
 * leaves through Raise, and the temporary file's destructor then removes the partial copy.
 */
#include "WholeFileReplacement.h"

#include "DurableFile.h"
#include "SystemErrors.h"
#include "TError.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace varnix {

namespace {
[[noreturn]] void Raise(const QString &path, const QString &reason)
{
    throw TError(QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}
} // namespace

void ReplaceWholeFile(const QString &path, QByteArrayView content)
{
    // A rename would replace a read-only file all the same; honour the mark.
    if (IsReadOnlyFile(path))
        Raise(path, QStringLiteral("the file is read-only."));
    const QFileInfo existing(path);
    const QFile::Permissions permissions =
        existing.exists() ? existing.permissions()
                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Beside the target, both names lie on one file system, so a rename is enough.
    QTemporaryFile temporary(existing.absoluteFilePath() + QStringLiteral(".tmpXXXXXX"));
    if (!temporary.open())
        Raise(path, temporary.errorString());
    // A short write counts as a failure. The permissions go on before the rename, so the target
    // never appears with the temporary file's own.
    if (temporary.write(content.data(), content.size()) != content.size() || !temporary.flush() ||
        !temporary.setPermissions(permissions))
        Raise(path, temporary.errorString());
    if (const int error = ReplaceFileDurably(temporary.fileName(), path))
        Raise(path, SystemErrorDescription(error));
    temporary.setAutoRemove(false); // renamed: nothing is left under its name
}

} // namespace varnix
