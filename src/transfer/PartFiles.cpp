#include "PartFiles.h"

#include "platform/FileNameCase.h"
#include "platform/SharedFileReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace varnix {

namespace {
const QString PartSuffix = QStringLiteral(".download-part");
const QString IdentitySuffix = QStringLiteral(".download-part.id");

// An identity file is a few short lines; anything longer is not ours.
constexpr qint64 MaxIdentityBytes = 4096;

// The form in which destinations found on disk and named by manifests are
// compared: as the file system compares names.
QString DestinationKey(const QString &path, bool namesIgnoreCase)
{
    return FileNameKey(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), namesIgnoreCase);
}

bool PartIsStale(const QString &destination, const QSet<QString> &live, bool namesIgnoreCase,
                 const QDateTime &oldest)
{
    const QFileInfo part(PartFileName(destination));
    return !live.contains(DestinationKey(destination, namesIgnoreCase)) || part.isSymLink() ||
           !part.isFile() || part.lastModified() < oldest;
}
} // namespace

QString PartFileName(const QString &destination) { return destination + PartSuffix; }

QString PartIdentityFileName(const QString &destination) { return destination + IdentitySuffix; }

TPartIdentity TPartIdentity::Of(const THttpResponseHead &head)
{
    TPartIdentity identity;
    identity.etag = head.Header("etag");
    if (identity.etag.startsWith("W/")) // a weak tag never matches If-Range
        identity.etag.clear();
    identity.lastModified = head.Header("last-modified");
    identity.length = head.lengthPresent ? head.contentLength : -1;
    return identity;
}

bool TPartIdentity::Resumable() const { return length > 0 && !Validator().isEmpty(); }

QByteArray TPartIdentity::Validator() const { return etag.isEmpty() ? lastModified : etag; }

std::optional<TPartIdentity> ReadPartIdentity(const QString &destination)
{
    QByteArray text;
    try {
        // Most files have none, which a plain open learns at little cost.
        TSharedFileReader file(PartIdentityFileName(destination));
        if (!file.IsOpen())
            return std::nullopt;
        text.resize(MaxIdentityBytes);
        text.truncate(file.Read(text.data(), MaxIdentityBytes));
    } catch (const std::exception &) {
        return std::nullopt; // one that cannot be read keeps nothing resumable
    }
    TPartIdentity identity;
    bool lengthRead = false;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray name = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (name == "length")
            identity.length = value.toLongLong(&lengthRead);
        else if (name == "etag")
            identity.etag = value;
        else if (name == "last-modified")
            identity.lastModified = value;
    }
    if (!lengthRead || !identity.Resumable())
        return std::nullopt;
    return identity;
}

bool WritePartIdentity(const TFilePlace &destination, const TPartIdentity &identity)
{
    const QString name = PartIdentityFileName(destination.name);
    // Created anew, so that a link standing in its place is never written through.
    destination.folder->Remove(name);
    QFile file;
    const int fd = destination.folder->OpenFile(name, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray text = "length=" + QByteArray::number(identity.length) + "\netag=" + identity.etag +
                            "\nlast-modified=" + identity.lastModified + '\n';
    return file.write(text) == text.size();
}

void RemovePart(const QString &destination)
{
    QFile::remove(PartFileName(destination));
    QFile::remove(PartIdentityFileName(destination));
}

void RemovePart(const TFilePlace &destination)
{
    destination.folder->Remove(PartFileName(destination.name));
    destination.folder->Remove(PartIdentityFileName(destination.name));
}

void RemoveStaleParts(const QString &folder, const QStringList &liveDestinations, const QDateTime &now)
{
    // Made at the first part found: most folders hold none.
    std::optional<bool> namesIgnoreCase;
    QSet<QString> live;
    const QDateTime oldest = now.addDays(-PartLifetimeDays);
    QSet<QString> seen;
    // Every file is looked at by name, letter case aside: name filters would
    // cost a pattern compiled per folder and a match per file.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (!path.endsWith(PartSuffix, Qt::CaseInsensitive) &&
            !path.endsWith(IdentitySuffix, Qt::CaseInsensitive))
            continue;
        if (!namesIgnoreCase) {
            namesIgnoreCase = FileNamesIgnoreCase(folder);
            for (const QString &destination : liveDestinations)
                live.insert(DestinationKey(QDir::cleanPath(destination), *namesIgnoreCase));
        }
        const QString destination =
            path.chopped(path.endsWith(IdentitySuffix) ? IdentitySuffix.size() : PartSuffix.size());
        if (!seen.contains(destination) && PartIsStale(destination, live, *namesIgnoreCase, oldest))
            RemovePart(destination);
        seen.insert(destination);
    }
}

} // namespace varnix
