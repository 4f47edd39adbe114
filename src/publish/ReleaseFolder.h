#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace varnix {

// What a manifest entry says of a file's content: the hash text the updater
// compares, the SHA-256 it verifies downloads with and the size in bytes.
struct TFileHashes {
    QString hash;
    QString sha256;
    qint64 size = 0;
    // With a chunk store: the url and SHA-256 of the file's chunk index.
    QString chunkIndex = {};
    QString chunkIndexSha256 = {};
};

// The folder a maker publishes from, laid out as the program folder is. Its
// files are named by their local path: the folder joined with the path as
// the updater's path rules turn a manifest path into one, so that a
// manifest entry finds its file under the same name.
class TReleaseFolder {
public:
    // Lists every file below `folder`, except those in `excluded` and below
    // it (the manifest itself, its signature and a chunk store when they
    // lie inside). Raises TError
    // when the folder does not exist, or when a file's path is one the
    // updater would refuse.
    TReleaseFolder(const QString &folder, const QStringList &excluded);

    // A folder that does not exist, with no files: every entry of an
    // edition whose folder is gone is missing.
    static TReleaseFolder Absent(const QString &folder);

    const QString &Path() const { return FPath; }

    // The local path for a manifest path; none when the updater refuses the
    // path.
    std::optional<QString> LocalPath(const QString &manifestPath) const;

    // The hashes of the file at a local path; none when no file is there. A
    // file reached through a link that leads out of the folder, or one that
    // cannot be read, raises TError.
    std::optional<TFileHashes> Hashes(const QString &localPath) const;

    // The files' local paths, in order, each with its manifest path ("/"
    // separated, relative to the folder).
    const QMap<QString, QString> &Files() const { return FFiles; }

    // The folders directly below, by name: one folder per language
    // edition, each laid out as the program folder; `excluded` as above.
    // The files lying directly in the folder belong to no edition and are
    // named in `loose`.
    static std::map<QString, TReleaseFolder> Editions(const QString &folder, const QStringList &excluded,
                                                      QStringList &loose);

private:
    TReleaseFolder() = default;

    QString FPath;
    QString FCanonicalPath;
    QMap<QString, QString> FFiles;
};

} // namespace varnix
