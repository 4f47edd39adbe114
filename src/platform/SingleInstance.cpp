#include "SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace varnix {

namespace {
QString LockFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    QDir().mkpath(folder);
    return folder;
}
} // namespace

TSingleInstance::TSingleInstance(const QString &lockName)
    : FLock(std::make_unique<QLockFile>(LockFolder() + QLatin1Char('/') + lockName + QStringLiteral(".lock")))
{
    // A lock is stale only when its owner process is gone; never by age.
    FLock->setStaleLockTime(0);
}

TSingleInstance::~TSingleInstance() = default;

bool TSingleInstance::Acquire() { return FLock->tryLock(0); }

} // namespace varnix
