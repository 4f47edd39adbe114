#include "ProgramReplacement.h"

#include "platform/DurableFile.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace varnix::helper {

namespace {
// A name beside the program that no file has yet, so that nothing the user
// keeps there is overwritten.
QString FreeBackupName(const QString &program)
{
    QString name = program + QStringLiteral(".backup");
    for (int number = 2; QFileInfo::exists(name); ++number)
        name = program + QStringLiteral(".backup%1").arg(number);
    return name;
}

bool Start(const QString &program)
{
    return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

void Replace(const QString &from, const QString &to)
{
    if (const int error = ReplaceFileDurably(from, to))
        throw TError(
            QStringLiteral("Cannot move \"%1\" to \"%2\": %3").arg(from, to, SystemErrorDescription(error)));
}
} // namespace

void ReplaceAndStart(const THelperTask &task)
{
    const QString backup = FreeBackupName(task.program);
    if (!QFile::copy(task.program, backup))
        throw TError(QStringLiteral("Cannot keep a copy of \"%1\"; nothing was changed.").arg(task.program));
    try {
        // The program keeps who may run it, whatever the download was given.
        QFile::setPermissions(task.newBuild,
                              QFile::permissions(task.program) | QFile::ExeOwner | QFile::ExeUser);
        Replace(task.newBuild, task.program);
    } catch (...) {
        QFile::remove(backup);
        throw;
    }
    if (Start(task.program)) {
        QFile::remove(backup);
        return;
    }
    Replace(backup, task.program);
    Start(task.program);
    throw TError(QStringLiteral("The new build \"%1\" could not be started; the previous build was put back.")
                     .arg(task.program));
}

} // namespace varnix::helper
