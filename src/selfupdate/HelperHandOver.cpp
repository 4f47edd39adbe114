/*
 * Derives the paths of the new build and its helper from the program file alone, so that
 * downloading and starting agree on them.
 */
#include "HelperHandOver.h"

#include <QDir>
#include <QFileInfo>

namespace varnix {

QString SelfUpdateFolder(const QString &programFile)
{
    return QFileInfo(programFile).absolutePath() + QStringLiteral("/Settings/SelfUpdate/");
}

QString NewBuildPath(const QString &programFile)
{
    return SelfUpdateFolder(programFile) + QStringLiteral("Varnix-new.exe");
}

QString HelperPath(const QString &programFile)
{
    return SelfUpdateFolder(programFile) + QStringLiteral("updater.exe");
}

QStringList HelperArguments(const QString &programFile, const QString &newBuild, qint64 processId)
{
    // ReadTask reads these by position. `newBuild` is not made absolute here, so it must already
    // be, as NewBuildPath's result is.
    return {QDir::toNativeSeparators(QFileInfo(programFile).absoluteFilePath()),
            QDir::toNativeSeparators(newBuild), QString::number(processId)};
}

} // namespace varnix
