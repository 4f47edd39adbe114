#include "FolderLock.h"

#include <QDir>
#include <QLockFile>

namespace varnix {

namespace {
QString LockFileOf(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Settings/folder.lock"));
}

// "varnix-sync (process 4711)", as the lock file names its holder.
QString HolderText(const QLockFile &lock)
{
    qint64 pid = 0;
    QString hostName;
    QString program;
    if (!lock.getLockInfo(&pid, &hostName, &program))
        return QStringLiteral("another program");
    if (program.isEmpty())
        program = QStringLiteral("another program");
    return QStringLiteral("%1 (process %2)").arg(program).arg(pid);
}
} // namespace

TFolderLock::TFolderLock(const QString &programFolder)
    : FLock(std::make_unique<QLockFile>(LockFileOf(programFolder)))
{
    // Stale only when its holder is gone, however long a batch runs.
    FLock->setStaleLockTime(0);
    QDir(programFolder).mkpath(QStringLiteral("Settings"));
    if (FLock->tryLock(0))
        return;
    const QString folder = QDir::toNativeSeparators(programFolder);
    if (FLock->error() == QLockFile::LockFailedError)
        throw TFolderBusy(
            QStringLiteral("The program folder %1 is in use by %2. Try again when it has finished.")
                .arg(folder, HolderText(*FLock)));
    throw TError(QStringLiteral("Cannot lock the program folder %1: the file %2 cannot be created.")
                     .arg(folder, QDir::toNativeSeparators(FLock->fileName())));
}

TFolderLock::~TFolderLock() = default;

} // namespace varnix
