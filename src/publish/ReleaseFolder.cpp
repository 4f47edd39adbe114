/*
 * Lists the files of a release folder once, when it is constructed, and hashes them later on
 * request. Listed paths and manifest paths both go through LocalPath, so the two sides meet under
 * the same spelling. Hashes looks at the disk when it is called, so a file listed earlier can be
 * gone by then. Editions builds one such folder for each direct subfolder that is not excluded.
 */
#include "ReleaseFolder.h"

#include "manifest/ManifestPaths.h"
#include "manifest/Utils.h"
#include "platform/Sha256.h"
#include "platform/TError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace varnix {

namespace {
QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

// Relative paths are taken from the working folder. IsExcluded needs this form, as the paths it
// tests are absolute.
QStringList AbsolutePaths(const QStringList &paths)
{
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    return absolute;
}

// The slash keeps neighbours apart: excluding "/r/store" also drops "/r/store/a" but not
// "/r/store2". The test is on text alone, so both sides must be spelled alike.
bool IsExcluded(const QString &path, const QStringList &excluded)
{
    return std::any_of(excluded.cbegin(), excluded.cend(), [&path](const QString &skipped) {
        return path == skipped || path.startsWith(skipped + u'/');
    });
}
} // namespace

TReleaseFolder::TReleaseFolder(const QString &folder, const QStringList &excluded)
    : FPath(QFileInfo(folder).absoluteFilePath()), FCanonicalPath(QFileInfo(folder).canonicalFilePath())
{
    // canonicalFilePath is empty for a missing folder, and Hashes would then compare against a
    // bare "/". Raising here keeps such an object from coming into being.
    if (!QFileInfo(folder).isDir())
        throw TError(QStringLiteral("The release folder %1 does not exist.").arg(Native(folder)));
    const QStringList skipped = AbsolutePaths(excluded);
    // Links to folders are not followed, but links to files are listed; Hashes decides whether
    // their target may be published.
    QDirIterator files(FPath, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (IsExcluded(path, skipped))
            continue;
        const QString relative = QDir(FPath).relativeFilePath(path);
        const std::optional<QString> local = LocalPath(relative);
        if (!local) {
            throw TError(QStringLiteral("The release file %1 has a name the updater refuses to write.")
                             .arg(Native(path)));
        }
        FFiles.insert(*local, relative);
    }
}

TReleaseFolder TReleaseFolder::Absent(const QString &folder)
{
    TReleaseFolder absent;
    absent.FPath = QFileInfo(folder).absoluteFilePath();
    // A missing folder has no canonical path, so the absolute one stands in. LocalPath still works
    // on such an object, and that is how its entries get the names they are missing under.
    absent.FCanonicalPath = absent.FPath;
    return absent;
}

std::optional<QString> TReleaseFolder::LocalPath(const QString &manifestPath) const
{
    return ManifestLocalPath(manifestPath, FPath);
}

std::optional<TFileHashes> TReleaseFolder::Hashes(const QString &localPath) const
{
    const QFileInfo file(localPath);
    if (!file.isFile())
        return std::nullopt;
    // Only what lies in the folder is published: a link out of it would
    // publish some other file under this name.
    if (!file.canonicalFilePath().startsWith(FCanonicalPath + u'/')) {
        throw TError(
            QStringLiteral("The release file %1 leads out of the release folder.").arg(Native(localPath)));
    }
    const std::optional<QString> sha256 = FileSha256(localPath);
    if (!sha256)
        return std::nullopt;
    return TFileHashes{FileHashText(localPath), *sha256, file.size()};
}

std::map<QString, TReleaseFolder> TReleaseFolder::Editions(const QString &folder, const QStringList &excluded,
                                                           QStringList &loose)
{
    if (!QFileInfo(folder).isDir())
        throw TError(QStringLiteral("The release folder %1 does not exist.").arg(Native(folder)));
    const QStringList skipped = AbsolutePaths(excluded);
    std::map<QString, TReleaseFolder> editions;
    const QDir root(folder);
    for (const QFileInfo &entry :
         root.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        // This drops whole editions and loose files; `excluded` is also handed to each edition,
        // which applies it to the files inside. `loose` is added to, not cleared first.
        if (IsExcluded(entry.absoluteFilePath(), skipped))
            continue;
        if (entry.isDir())
            editions.emplace(entry.fileName(), TReleaseFolder(entry.absoluteFilePath(), excluded));
        else
            loose << entry.fileName();
    }
    return editions;
}

} // namespace varnix
