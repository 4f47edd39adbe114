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
    : FFile(std::move(file)), FFolder(std::move(programFolder)), FFolderUtf8(FFolder.toUtf8())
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
    FLookedAt.reserve(FFiles.size());
}

QByteArray TVerifiedFiles::Key(QByteArrayView localPath) const
{
    const qsizetype folder = FFolderUtf8.size();
    const bool inside =
        localPath.size() > folder && localPath.startsWith(FFolderUtf8) && localPath[folder] == '/';
    const QByteArrayView key = inside ? localPath.sliced(folder + 1) : localPath;
    return QByteArray::fromRawData(key.data(), key.size());
}

const TVerifiedFile *TVerifiedFiles::Reusable(const QByteArray &localPath, bool &gone)
{
    gone = false;
    const QByteArray key = Key(localPath);
    const auto found = FFiles.constFind(key);
    if (found == FFiles.cend())
        return nullptr;
    FLookedAt.insert(found.key());
    const std::optional<TFileIdentity> current = FileIdentity(localPath, gone);
    return current && MayReuse(*found, *current) ? &*found : nullptr;
}

void TVerifiedFiles::LookedAt(QByteArrayView localPath)
{
    if (const auto found = FFiles.constFind(Key(localPath)); found != FFiles.cend())
        FLookedAt.insert(found.key());
}

void TVerifiedFiles::Remember(QByteArrayView localPath, const TVerifiedFile &file)
{
    const QByteArray key = Key(localPath);
    auto found = FFiles.find(key);
    if (found == FFiles.end()) {
        // The key only borrows the caller's bytes: the memory keeps a copy.
        FLookedAt.insert(FFiles.insert(QByteArray(key.constData(), key.size()), file).key());
        FChanged = true;
        return;
    }
    FLookedAt.insert(found.key());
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

void TVerifiedFiles::Forget(QByteArrayView localPath)
{
    const QByteArray key = Key(localPath);
    FLookedAt.remove(key);
    // Not a change worth a save of its own: an entry left for a file gone
    // is found gone by its next look, and the next save leaves it out.
    FFiles.remove(key);
}

void TVerifiedFiles::DropUnnamed(const std::function<QStringList()> &namedByManifest)
{
    // Only entries are counted as looked at: a check of one product that
    // looked at all of them needs no look at the rest of the manifest.
    if (FLookedAt.size() == FFiles.size())
        return;
    QSet<QByteArray> kept = FLookedAt;
    for (const QString &path : namedByManifest()) {
        const QByteArray utf8 = path.toUtf8();
        const QByteArray key = Key(utf8);
        kept.insert(QByteArray(key.constData(), key.size()));
    }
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
