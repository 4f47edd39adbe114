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

    // The entry that may stand for the file at `localPath`, whose identity
    // is `current`; none when it must be read.
    const TVerifiedFile *Reusable(const QString &localPath, const TFileIdentity &current);
    // Notes that a check looked at the file, which keeps its entry.
    void LookedAt(const QString &localPath);
    void Remember(const QString &localPath, const TVerifiedFile &file);
    void Forget(const QString &localPath);
    // Drops the entries of files not looked at since the memory was loaded,
    // unless `namedByManifest` (asked only then) names them, so that the
    // memory never outgrows what the manifest names.
    void DropUnnamed(const std::function<QStringList()> &namedByManifest);
    // Writes the memory, when it changed, durably and whole. A memory that
    // cannot be written stays as it was, which is still safe to use: the
    // next check reads what it could not remember.
    void Save();

private:
    QString Key(const QString &localPath) const;

    const QString FFile;
    const QString FFolder;
    QHash<QString, TVerifiedFile> FFiles;
    QSet<QString> FLookedAt; // keys of entries only
    bool FChanged = false;
};

} // namespace varnix
