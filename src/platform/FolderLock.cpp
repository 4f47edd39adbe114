/*
 * Locks "Settings/folder.lock" on construction and keeps it until the object is destroyed. The
 * winner writes HolderLines into the file, and a loser turns them into a message with HolderText,
 * so the two must agree on the order of the lines.
 */
#include "FolderLock.h"

#include "FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace varnix {

namespace {
QString LockFileOf(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Settings/folder.lock"));
}

// Its process id, program and host, one to a line.
QByteArray HolderLines()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

// "varnix-sync (process 4711)", as the lock file names its holder.
QString HolderText(const QByteArray &lines)
{
    const QList<QByteArray> fields = lines.split('\n');
    bool isNumber = false;
    // value() gives an empty field for a missing line, so an empty file, as seen before the holder
    // has written its text, ends as "another program".
    const qint64 pid = fields.value(0).toLongLong(&isNumber);
    const QString program = QString::fromUtf8(fields.value(1));
    if (!isNumber || program.isEmpty())
        return QStringLiteral("another program");
    return QStringLiteral("%1 (process %2)").arg(program).arg(pid);
}
} // namespace

TFolderLock::TFolderLock(const QString &programFolder)
{
    // The result is not needed: without the folder, opening the lock file fails and raises the
    // error below.
    QDir(programFolder).mkpath(QStringLiteral("Settings"));
    const QString folder = QDir::toNativeSeparators(programFolder);
    try {
        FLock = std::make_unique<TFileLock>(LockFileOf(programFolder));
    } catch (const TError &) {
        throw TError(QStringLiteral("Cannot lock the program folder %1: the file %2 cannot be created.")
                         .arg(folder, QDir::toNativeSeparators(LockFileOf(programFolder))));
    }
    // When this throws, FLock is destroyed without being held and so leaves the holder's file in
    // place.
    if (!FLock->TryLock())
        throw TFolderBusy(
            QStringLiteral("The program folder %1 is in use by %2. Try again when it has finished.")
                .arg(folder, HolderText(FLock->Text())));
    // Written only once the lock is ours, so it cannot overwrite another holder's lines.
    FLock->SetText(HolderLines());
}

// Defined here because the header only declares TFileLock, and unique_ptr needs the whole type to
// delete it.
TFolderLock::~TFolderLock() = default;

} // namespace varnix
