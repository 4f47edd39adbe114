/*
 * Tests a folder's case handling by looking up an existing entry under its swapped-case name,
 * without writing anything, and folds names to match the answer.
 */
#include "FileNameCase.h"

#include <QDir>
#include <QFileInfo>

namespace varnix {

namespace {
QString SwappedCase(const QString &name)
{
    QString swapped = name;
    for (QChar &c : swapped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return swapped;
}
} // namespace

bool FileNamesIgnoreCase(const QString &folder)
{
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString swapped = SwappedCase(name);
        // A name such as "2024" swaps to itself and proves nothing.
        if (swapped == name)
            continue;
        // Both spellings listed: two entries, so case is told apart.
        if (names.contains(swapped))
            return false;
        // The first usable entry decides: "Readme" is looked up as "rEADME".
        return QFileInfo::exists(QDir(folder).filePath(swapped));
    }
    return false;
}

QString FileNameKey(const QString &name, bool namesIgnoreCase)
{
    return namesIgnoreCase ? name.toCaseFolded() : name;
}

} // namespace varnix
