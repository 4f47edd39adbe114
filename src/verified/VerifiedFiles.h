#pragma once
#include "verified/VerifiedFile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace varnix {

// What the updater remembers of the local files one manifest names, kept in
// the program folder's Settings folder, so that a check reads again only
// the files whose identity moved. A memory that is missing, cannot be read,
// is damaged or belongs to another program folder counts as empty: it is
// rebuilt by reading, never an error.
class TVerifiedFiles {
public:
    // The memory of the files of `manifest` ("catalogue", "bot").
    static QString FileIn(const QString &programFolder, const QString &manifest);

    TVerifiedFiles(QString file, QString programFolder);

    // Local paths are given in UTF-8, as they go to the file system: a check
    // converts each once.

    // The entry that may stand for the file at `localPath` as it is now;
    // none when it must be read. A file the memory does not know is not
    // looked at. `gone` tells, with none, that nothing stands there now.
    const TVerifiedFile *Reusable(const QByteArray &localPath, bool &gone);
    // Notes that a check looked at the file, which keeps its entry.
    void LookedAt(QByteArrayView localPath);
    void Remember(QByteArrayView localPath, const TVerifiedFile &file);
    // Drops the entry of a file found missing; saved with the next change.
    void Forget(QByteArrayView localPath);
    // Drops the entries of files not looked at since the memory was loaded,
    // unless `namedByManifest` (asked only then) names them, so that the
    // memory never outgrows what the manifest names.
    void DropUnnamed(const std::function<QStringList()> &namedByManifest);
    // Writes the memory, when it changed, durably and whole. A memory that
    // cannot be written stays as it was, which is still safe to use: the
    // next check reads what it could not remember.
    void Save();

private:
    // The path relative to the program folder, in the caller's buffer: a
    // lookup copies no path.
    QByteArray Key(QByteArrayView localPath) const;

    const QString FFile;
    const QString FFolder;
    const QByteArray FFolderUtf8;
    QHash<QByteArray, TVerifiedFile> FFiles;
    QSet<QByteArray> FLookedAt; // the entries' own keys, which it shares
    bool FChanged = false;
};

} // namespace varnix
