#include "LanguagePreferences.h"

#include "platform/TError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace varnix {

namespace {
int ReadInteger(const QSettings &settings, const QString &key, int fallback)
{
    bool isInteger = false;
    const int value = settings.value(key).toString().trimmed().toInt(&isInteger);
    return isInteger ? value : fallback;
}

[[noreturn]] void FailToWrite(const QString &file, const QString &reason)
{
    throw TError(QStringLiteral("Cannot write the preferences file %1: %2")
                     .arg(QDir::toNativeSeparators(file), reason));
}
} // namespace

QString PreferencesFile(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Settings/language.ini");
}

TLanguagePreferences ReadLanguagePreferences(const QString &file)
{
    const QSettings settings(file, QSettings::IniFormat);
    return {ReadInteger(settings, LanguageKey, 0), ReadInteger(settings, AutoCheckKey, 1) != 0,
            std::max(ReadInteger(settings, MaxDownloadRateKey, 0), 0)};
}

void WritePreference(const QString &file, const QString &key, int value)
{
    // QSettings would quietly create a missing folder or report nothing
    // until its status is asked; the folder is the program's own, so a
    // missing one is an error like a read-only file.
    const QFileInfo info(file);
    if (!info.dir().exists())
        FailToWrite(file, QStringLiteral("the folder does not exist."));
    if (info.exists() && !info.isWritable())
        FailToWrite(file, QStringLiteral("the file is read-only."));
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(key, value);
    settings.sync();
    // A format error only says that lines of the old file could not be
    // read; the file has been written anew all the same.
    if (settings.status() == QSettings::AccessError)
        FailToWrite(file, QStringLiteral("the file cannot be saved."));
}

} // namespace varnix
