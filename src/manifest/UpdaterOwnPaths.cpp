/*
 * Tells whether a path or file name from elsewhere would hit the updater's own files: its Settings
 * folder, its part files or its programs. Names are compared as Windows would open them, without
 * trailing dots and blanks and in any letter case, so "settings. " is the Settings folder. Paths
 * are judged by their first and last segments only.
 */
#include "UpdaterOwnPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace varnix {

namespace {
// The name as Windows opens it: trailing dots and blanks are dropped.
QStringView OpenedName(QStringView segment)
{
    // A segment of nothing but dots and blanks, such as "..", ends up empty and equals no name
    // here.
    while (!segment.isEmpty() && (segment.back() == u'.' || segment.back() == u' '))
        segment.chop(1);
    return segment;
}

bool SameName(QStringView segment, QStringView name)
{
    return OpenedName(segment).compare(name, Qt::CaseInsensitive) == 0;
}

// An 8.3 alias such as "SETTIN~1" or "VARNIX~2.EXE".
bool IsShortAlias(QStringView segment)
{
    const QStringView name = OpenedName(segment);
    // In "VARNIX~2.EXE" the tilde is at 6 and the digits end at 8, which leaves ".EXE".
    // "ABCDEF~10" fails, as its digits end at 9.
    const qsizetype tilde = name.indexOf(u'~');
    if (tilde < 1 || tilde > 6 || name.first(tilde).contains(u'.'))
        return false;
    qsizetype end = tilde + 1;
    while (end < name.size() && name[end].isDigit())
        ++end;
    // The name before the extension has at most eight characters.
    if (end == tilde + 1 || end > 8)
        return false;
    if (end == name.size())
        return true;
    // At most a dot and three characters: "A~1.htm" is an alias, "A~1.html" is not.
    const QStringView extension = name.sliced(end);
    return extension.startsWith(u'.') && extension.size() <= 4 && !extension.sliced(1).contains(u'.');
}

bool EndsLikePartFile(QStringView segment)
{
    const QStringView name = OpenedName(segment);
    return name.endsWith(u".download-part", Qt::CaseInsensitive) ||
           name.endsWith(u".download-part.id", Qt::CaseInsensitive);
}
} // namespace

const QStringList &UpdaterProgramNames()
{
    // Built once, at the first call. The running program's own file name, which may have been
    // changed, gets in only if the application object exists by then.
    static const QStringList names = [] {
        QStringList programs;
        for (const QString &program : {QStringLiteral("varnix-updater"), QStringLiteral("varnix-sync"),
                                       QStringLiteral("varnix-update-helper")})
            programs << program << program + QStringLiteral(".exe");
        programs << QStringLiteral("Varnix Updater.exe");
        if (QCoreApplication::instance())
            programs << QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        return programs;
    }();
    return names;
}

bool NamesUpdaterOwnFile(QStringView relativePath)
{
    // One leading slash is dropped, or the first segment of "/Settings/a.ini" would be empty.
    const QStringView path = relativePath.startsWith(u'/') ? relativePath.sliced(1) : relativePath;
    const qsizetype firstEnd = path.indexOf(u'/');
    const QStringView first = firstEnd < 0 ? path : path.first(firstEnd);
    // Without a slash lastIndexOf gives -1, so the whole path is both first and last segment.
    const QStringView last = path.sliced(path.lastIndexOf(u'/') + 1);
    // An alias does not show which folder it stands for, so any first segment of that shape counts
    // as the updater's own.
    return SameName(first, u"Settings") || IsShortAlias(first) || EndsLikePartFile(last);
}

bool IsUpdaterProgramName(QStringView fileName, const QStringList &programs)
{
    for (const QString &program : programs)
        if (SameName(fileName, program))
            return true;
    return false;
}

} // namespace varnix
