#include "ManifestPaths.h"

#include "UpdaterOwnPaths.h"

#include <QStringList>

namespace varnix {

namespace {
bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// Names that Windows opens as devices in any folder, with any extension.
bool IsDeviceName(QStringView segment)
{
    static const QStringList devices = {
        QStringLiteral("CON"),    QStringLiteral("PRN"),    QStringLiteral("AUX"),  QStringLiteral("NUL"),
        QStringLiteral("COM0"),   QStringLiteral("COM1"),   QStringLiteral("COM2"), QStringLiteral("COM3"),
        QStringLiteral("COM4"),   QStringLiteral("COM5"),   QStringLiteral("COM6"), QStringLiteral("COM7"),
        QStringLiteral("COM8"),   QStringLiteral("COM9"),   QStringLiteral("LPT0"), QStringLiteral("LPT1"),
        QStringLiteral("LPT2"),   QStringLiteral("LPT3"),   QStringLiteral("LPT4"), QStringLiteral("LPT5"),
        QStringLiteral("LPT6"),   QStringLiteral("LPT7"),   QStringLiteral("LPT8"), QStringLiteral("LPT9"),
        QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    const QStringView stem = segment.left(segment.indexOf(u'.')).trimmed();
    // Every device name has 3, 4, 6 or 7 letters and begins with A, C, L, N
    // or P; nearly every segment fails one of these, and a check of many
    // files then needs no look at the list.
    if (stem.size() < 3 || stem.size() > 7 || stem.size() == 5)
        return false;
    const char32_t first = QChar::toCaseFolded(stem.front().unicode());
    if (first != u'a' && first != u'c' && first != u'l' && first != u'n' && first != u'p')
        return false;
    return devices.contains(stem, Qt::CaseInsensitive);
}

bool IsUnsafeCharacter(QChar c) { return c == u':' || c.unicode() < 0x20; }

bool IsSafeSegment(QStringView segment)
{
    // Windows trims trailing dots and blanks from a name, so ".. " or "..."
    // would act as "..": every segment made only of them is refused.
    bool onlyDotsAndBlanks = true;
    for (const QChar c : segment) {
        if (IsUnsafeCharacter(c))
            return false;
        onlyDotsAndBlanks = onlyDotsAndBlanks && (c == u'.' || c == u' ');
    }
    return !onlyDotsAndBlanks && !IsDeviceName(segment);
}

// Appends the path's segments to `kept`, each after a "/"; false when the
// path is refused.
bool AppendSafeSegments(const QString &manifestPath, QString &kept)
{
    if (manifestPath.size() >= 2 && IsSeparator(manifestPath[0]) && IsSeparator(manifestPath[1]))
        return false;
    QStringView segment;
    qsizetype start = 0;
    for (qsizetype end = 0; end <= manifestPath.size(); ++end) {
        if (end < manifestPath.size() && !IsSeparator(manifestPath[end]))
            continue;
        segment = QStringView(manifestPath).sliced(start, end - start);
        start = end + 1;
        if (segment.isEmpty() || segment == u".")
            continue;
        if (!IsSafeSegment(segment))
            return false;
        kept += u'/';
        kept += segment;
    }
    // The last segment names the file; a path ending in a separator or "."
    // names a folder.
    return !segment.isEmpty() && segment != u".";
}
} // namespace

std::optional<QString> ManifestLocalPath(const QString &manifestPath, const QString &folder)
{
    QString path = folder;
    if (path.endsWith(u'/'))
        path.chop(1); // the root folder
    const qsizetype folderSize = path.size();
    path.reserve(folderSize + 1 + manifestPath.size());
    if (!AppendSafeSegments(manifestPath, path) || NamesUpdaterOwnFile(QStringView(path).sliced(folderSize)))
        return std::nullopt;
    return path;
}

std::optional<QString> ProductFileLocalPath(const QString &manifestPath, const QString &folder)
{
    std::optional<QString> local = ManifestLocalPath(manifestPath, folder);
    // In the folder itself: no "/" after the folder's own part.
    if (local && local->indexOf(u'/', folder.size() - (folder.endsWith(u'/') ? 1 : 0) + 1) < 0 &&
        IsUpdaterProgramName(ListName(*local)))
        return std::nullopt;
    return local;
}

QString ListName(const QString &localPath) { return localPath.sliced(localPath.lastIndexOf(u'/') + 1); }

} // namespace varnix
