/*
 * Checks the helper's arguments and turns them into a task, raising TError at the first one that
 * does not hold. The self-update folder is worked out from the program file's place and is not an
 * argument itself, and the new build and the helper must both lie directly in it. Folders are
 * compared in canonical form, so a link on the way or another spelling does not matter.
 */
#include "HelperTask.h"

#include "platform/TError.h"

#include <QDir>
#include <QFileInfo>

namespace varnix::helper {

namespace {
constexpr Qt::CaseSensitivity PathCase =
#ifdef Q_OS_WIN
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

// A plain file given by its full path; a link could lead anywhere.
QFileInfo PlainFile(const QString &path, const char *role)
{
    const QFileInfo file(path);
    if (path.isEmpty() || file.isRelative())
        throw TError(QStringLiteral("The %1 path \"%2\" is not a full path.").arg(QLatin1String(role), path));
    // isFile looks through a link at its target, so links need a test of their own.
    if (!file.isFile() || file.isSymLink())
        throw TError(QStringLiteral("The %1 \"%2\" is not a plain file.").arg(QLatin1String(role), path));
    return file;
}

void RequireInFolder(const QFileInfo &file, const QString &folder, const char *role)
{
    // The folders must be equal, so a file in a subfolder is refused too.
    if (QDir(file.absolutePath()).canonicalPath().compare(folder, PathCase) != 0)
        throw TError(QStringLiteral("The %1 \"%2\" is not in the self-update folder \"%3\".")
                         .arg(QLatin1String(role), file.filePath(), folder));
}

qint64 ProcessId(const QString &text)
{
    bool number = false;
    const qint64 id = text.toLongLong(&number);
    // "0" and "-5" are refused because kill() takes such numbers for process groups, not for one
    // process. toLongLong accepts "+12", so the sign is tested apart.
    if (!number || id <= 0 || text.startsWith(u'+'))
        throw TError(QStringLiteral("\"%1\" is not a process id.").arg(text));
    return id;
}
} // namespace

THelperTask ReadTask(const QStringList &arguments, const QString &helperFile)
{
    if (arguments.size() != 3)
        throw TError(QStringLiteral("Usage: varnix-update-helper <program file> <new build> <process id>"));
    const QFileInfo program = PlainFile(arguments[0], "program file");
    const QFileInfo newBuild = PlainFile(arguments[1], "new build");
    const QFileInfo helper(helperFile);
    const QString updateFolder =
        QDir(program.absolutePath() + QStringLiteral("/Settings/SelfUpdate")).canonicalPath();
    // canonicalPath is empty for a missing folder, and two empty texts would count as equal in
    // RequireInFolder.
    if (updateFolder.isEmpty())
        throw TError(QStringLiteral("The program has no self-update folder."));
    RequireInFolder(newBuild, updateFolder, "new build");
    RequireInFolder(helper, updateFolder, "update helper");
    if (newBuild.canonicalFilePath().compare(helper.canonicalFilePath(), PathCase) == 0)
        throw TError(QStringLiteral("The new build is the update helper itself."));
    return {program.absoluteFilePath(), newBuild.absoluteFilePath(), helper.absoluteFilePath(),
            ProcessId(arguments[2])};
}

} // namespace varnix::helper
