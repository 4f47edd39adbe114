#include "ManifestPaths.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace varnix {

namespace {
bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

// Windows trims trailing dots and blanks from a name, so ".. " or "..." would
// act as "..": refuse every segment made only of them.
bool IsDotsAndBlanks(QStringView segment)
{
    return std::all_of(segment.begin(), segment.end(), [](QChar c) { return c == u'.' || c == u' '; });
}

// Names that Windows opens as devices in any folder, with any extension.
bool IsDeviceName(QStringView segment)
{
    static const QStringList devices = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),   QStringLiteral("NUL"),
        QStringLiteral("COM0"), QStringLiteral("COM1"), QStringLiteral("COM2"),  QStringLiteral("COM3"),
        QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6"),  QStringLiteral("COM7"),
        QStringLiteral("COM8"), QStringLiteral("COM9"), QStringLiteral("LPT0"),  QStringLiteral("LPT1"),
        QStringLiteral("LPT2"), QStringLiteral("LPT3"), QStringLiteral("LPT4"),  QStringLiteral("LPT5"),
        QStringLiteral("LPT6"), QStringLiteral("LPT7"), QStringLiteral("LPT8"),  QStringLiteral("LPT9"),
        QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    const QStringView stem = segment.left(segment.indexOf(u'.')).trimmed();
    return devices.contains(stem, Qt::CaseInsensitive);
}

bool IsUnsafeCharacter(QChar c)
{
    return c == u':' || c.unicode() < 0x20;
}

bool IsSafeSegment(QStringView segment)
{
    return !IsDotsAndBlanks(segment) && !IsDeviceName(segment) &&
           std::none_of(segment.begin(), segment.end(), IsUnsafeCharacter);
}

std::optional<QString> SafeRelativePath(const QString &manifestPath)
{
    if (manifestPath.size() >= 2 && IsSeparator(manifestPath[0]) && IsSeparator(manifestPath[1]))
        return std::nullopt;
    QString unified = manifestPath;
    unified.replace(u'\\', u'/');
    const QStringList segments = unified.split(u'/');
    QStringList kept;
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (!IsSafeSegment(segment))
            return std::nullopt;
        kept << segment;
    }
    // The last segment names the file; a path ending in a separator or "."
    // names a folder.
    const QString &last = segments.constLast();
    if (last.isEmpty() || last == u".")
        return std::nullopt;
    return kept.join(u'/');
}
} // namespace

std::optional<QString> ManifestLocalPath(const QString &manifestPath)
{
    const std::optional<QString> relative = SafeRelativePath(manifestPath);
    if (!relative)
        return std::nullopt;
    return QDir::current().filePath(*relative);
}

QString ListName(const QString &localPath)
{
    return localPath.section(u'/', -1);
}

} // namespace varnix
