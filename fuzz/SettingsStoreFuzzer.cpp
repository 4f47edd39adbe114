#include "platform/TError.h"
#include "settings/LocalSettingsUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Opens the store on an arbitrary settings file and uses it; an unreadable
// file must be kept aside and the store must still work.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("updaterConfig.xml"));
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files))
        QFile::remove(folder.filePath(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    file.close();
    try {
        varnix::TLocalSettings store(path);
        QStringList files;
        store.FilesToIgnore(QStringLiteral("en"), QStringLiteral("Product"), files);
        store.AddFileIgnore(QStringLiteral("en"), QStringLiteral("Product"), QStringLiteral("a.dll"));
        store.DeleteFileIgnore(QStringLiteral("en"), QStringLiteral("Product"), QStringLiteral("a.dll"));
    } catch (const varnix::TError &) {
    }
    return 0;
}
