#pragma once
#include <QString>

#include <memory>

#include <sys/stat.h>

namespace varnix {

// An open folder in which files are made, renamed and removed by their bare
// names. Once open it stays the same folder: a link put in place of it, or
// of a folder above it, later redirects nothing written through it.
class TFolderHandle {
public:
    // Opens `folder` from `root`, one name at a time, never following a
    // link: a folder below `root` by name that a link makes lead elsewhere
    // does not open. `root` itself is opened as it stands. None, with the
    // OS error number in `error`, when it cannot be opened.
    static std::shared_ptr<const TFolderHandle> OpenBelow(const QString &root, const QString &folder,
                                                          int &error);
    // Opens `folder` as it stands, for files of a folder the process chose
    // itself (its temporary files).
    static std::shared_ptr<const TFolderHandle> Open(const QString &folder, int &error);
    // Whether `folder` is `root` or below it by name, links not looked at.
    static bool IsWithin(const QString &root, const QString &folder);

    ~TFolderHandle();
    TFolderHandle(const TFolderHandle &) = delete;
    TFolderHandle &operator=(const TFolderHandle &) = delete;

    const QString &Path() const { return FPath; }
    // The path of a file in the folder, for messages and for what only
    // reads it.
    QString FilePath(const QString &name) const { return FPath + u'/' + name; }

    // Opens the file `name` with `flags` (those of open(2)) and never
    // through a link; a new file gets the usual permissions. Returns the
    // descriptor, or -1 with errno set.
    int OpenFile(const QString &name, int flags) const;
    // Each returns 0 or the OS error number.
    int Remove(const QString &name) const;
    int Rename(const QString &from, const QString &to) const;
    // The status of `name` itself, a link not followed.
    int Status(const QString &name, struct stat &status) const;

private:
    TFolderHandle(int descriptor, QString path) : FDescriptor(descriptor), FPath(std::move(path)) {}

    int FDescriptor;
    QString FPath;
};

} // namespace varnix
