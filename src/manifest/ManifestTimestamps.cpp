#include "ManifestTimestamps.h"

#include "platform/FileLock.h"
#include "platform/TError.h"
#include "platform/WholeFileReplacement.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace varnix {

namespace {
// Each line: the timestamp in seconds since 1970, a blank, the manifest's
// name to the end of the line. Lines of another form are passed over.
using TTimestamps = QMap<QString, qint64>;

TTimestamps Read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw TError(
            QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    TTimestamps timestamps;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        bool ok = false;
        const qint64 timestamp = line.left(blank).toLongLong(&ok);
        if (blank > 0 && ok)
            timestamps.insert(QString::fromUtf8(line.mid(blank + 1)), timestamp);
    }
    return timestamps;
}

QByteArray Text(const TTimestamps &timestamps)
{
    QByteArray text;
    for (auto entry = timestamps.cbegin(); entry != timestamps.cend(); ++entry)
        text += QByteArray::number(entry.value()) + ' ' + entry.key().toUtf8() + '\n';
    return text;
}

// Holds the store's lock; makes the Settings folder first when missing.
class TStoreLock {
public:
    TStoreLock(const QString &store, std::chrono::milliseconds wait) : FLock(LockFileOf(store))
    {
        if (!FLock.Lock(wait))
            throw TError(QStringLiteral("The manifest timestamps in %1 are kept busy by another program.")
                             .arg(QDir::toNativeSeparators(store)));
    }

private:
    static QString LockFileOf(const QString &store)
    {
        const QString folder = QFileInfo(store).absolutePath();
        // Another program may make the folder at the same moment.
        if (!QFileInfo::exists(folder) && !QDir().mkdir(folder) && !QFileInfo(folder).isDir())
            throw TError(QStringLiteral("Cannot create the settings folder %1.")
                             .arg(QDir::toNativeSeparators(folder)));
        return store + QStringLiteral(".lock");
    }

    TFileLock FLock;
};

QString TimeText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}
} // namespace

QString TManifestTimestamps::FileIn(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Settings/manifestTimestamps.txt");
}

std::optional<qint64> TManifestTimestamps::Accepted(const QString &manifest) const
{
    const TTimestamps timestamps = Read(FFile);
    const auto found = timestamps.constFind(manifest);
    return found == timestamps.cend() ? std::nullopt : std::optional(*found);
}

TTimestampDecision TManifestTimestamps::Accept(const QString &manifest, qint64 signedAt)
{
    // One lock from reading to writing: a newer time recorded meanwhile by
    // another program is neither missed nor overwritten.
    const TStoreLock lock(FFile, FLockWait);
    const std::optional<qint64> accepted = Accepted(manifest);
    if (!accepted || signedAt >= *accepted) {
        if (accepted != signedAt)
            Write(manifest, signedAt);
        return {};
    }
    return {false,
            QStringLiteral("The manifest %1 is older than one accepted before: it was signed at %2, the one "
                           "accepted before at %3. Someone may be serving an outdated manifest; nothing was "
                           "changed.")
                .arg(manifest, TimeText(signedAt), TimeText(*accepted))};
}

void TManifestTimestamps::Remember(const QString &manifest, qint64 signedAt)
{
    const TStoreLock lock(FFile, FLockWait);
    Write(manifest, signedAt);
}

void TManifestTimestamps::Write(const QString &manifest, qint64 signedAt)
{
    // A name is one line of the file.
    Q_ASSERT(!manifest.contains(u'\n'));
    TTimestamps timestamps = Read(FFile);
    if (timestamps.value(manifest, signedAt - 1) >= signedAt)
        return;
    timestamps.insert(manifest, signedAt);
    ReplaceWholeFile(FFile, Text(timestamps));
}

} // namespace varnix
