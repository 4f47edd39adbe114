#include "VerifiedFiles.h"

#include "platform/WholeFileReplacement.h"
#include "verified/VerifiedFilesFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnix {

QString TVerifiedFiles::FileIn(const QString &programFolder, const QString &manifest)
{
    return programFolder + QStringLiteral("/Settings/verifiedFiles-") + manifest + QStringLiteral(".dat");
}

TVerifiedFiles::TVerifiedFiles(QString file, QString programFolder)
    : FFile(std::move(file)), FFolder(std::move(programFolder))
{
    QFile stored(FFile);
    if (!stored.open(QIODevice::ReadOnly))
        return;
    std::optional<TVerifiedFilesContent> content = DecodeVerifiedFiles(stored.readAll());
    // A copy from another program folder would name other files.
    if (content && content->programFolder == FFolder)
        FFiles = std::move(content->files);
    else
        FChanged = true; // replaced at the next save
}

QString TVerifiedFiles::Key(const QString &localPath) const
{
    const bool inside = localPath.size() > FFolder.size() && localPath.startsWith(FFolder) &&
                        localPath[FFolder.size()] == u'/';
    return inside ? localPath.sliced(FFolder.size() + 1) : localPath;
}

const TVerifiedFile *TVerifiedFiles::Reusable(const QString &localPath, const TFileIdentity &current)
{
    const QString key = Key(localPath);
    const auto found = FFiles.constFind(key);
    if (found == FFiles.cend())
        return nullptr;
    FLookedAt.insert(key);
    return MayReuse(*found, current) ? &*found : nullptr;
}

void TVerifiedFiles::LookedAt(const QString &localPath)
{
    const QString key = Key(localPath);
    if (FFiles.contains(key))
        FLookedAt.insert(key);
}

void TVerifiedFiles::Remember(const QString &localPath, const TVerifiedFile &file)
{
    const QString key = Key(localPath);
    FLookedAt.insert(key);
    auto found = FFiles.find(key);
    if (found == FFiles.end()) {
        FFiles.insert(key, file);
        FChanged = true;
        return;
    }
    // The same content read again keeps the entry it had, so that a check
    // that reads every file writes nothing when nothing changed; a racy
    // entry takes the later moment, which makes it trusted.
    const bool sameContent = found->identity == file.identity && found->crc32 == file.crc32;
    if (sameContent && !IsRacy(*found) && (found->sha256 == file.sha256 || !file.sha256))
        return;
    const std::optional<QByteArray> sha256 = sameContent && !file.sha256 ? found->sha256 : file.sha256;
    *found = file;
    found->sha256 = sha256;
    FChanged = true;
}

void TVerifiedFiles::Forget(const QString &localPath)
{
    const QString key = Key(localPath);
    FLookedAt.remove(key);
    FChanged |= FFiles.remove(key);
}

void TVerifiedFiles::DropUnnamed(const std::function<QStringList()> &namedByManifest)
{
    // Only entries are counted as looked at: a check of one product that
    // looked at all of them needs no look at the rest of the manifest.
    if (FLookedAt.size() == FFiles.size())
        return;
    QSet<QString> kept = FLookedAt;
    for (const QString &path : namedByManifest())
        kept.insert(Key(path));
    const qsizetype before = FFiles.size();
    FFiles.removeIf([&kept](const auto &file) { return !kept.contains(file.key()); });
    FChanged |= FFiles.size() != before;
}

void TVerifiedFiles::Save()
{
    if (!FChanged)
        return;
    try {
        const QString folder = QFileInfo(FFile).absolutePath();
        if (!QFileInfo::exists(folder))
            QDir().mkdir(folder);
        ReplaceWholeFile(FFile, EncodeVerifiedFiles({FFolder, FFiles}));
        FChanged = false;
    } catch (const std::exception &) {
        // Only a memory: the files are read again next time.
    }
}

} // namespace varnix
