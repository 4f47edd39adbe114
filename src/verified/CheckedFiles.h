#pragma once
#include "platform/Crc32.h"
#include "platform/SharedFileReader.h"
#include "verified/VerifiedFiles.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace varnix {

// How a check learns what its local files hold: by reading them, or from
// the memory of what was read or downloaded before, for files whose
// identity has not moved since.
class TCheckedFiles {
public:
    // Reads every file, calling `afterChunk` after each chunk read.
    explicit TCheckedFiles(TChunkCallback afterChunk = {});
    // Takes what the memory of the files of `manifest` in the program folder
    // remembers where it may, unless `readEveryFile`, and remembers what it
    // reads either way; the memory is saved when the check ends, however it
    // ends.
    TCheckedFiles(const QString &programFolder, const QString &manifest, bool readEveryFile,
                  TChunkCallback afterChunk);
    ~TCheckedFiles();
    TCheckedFiles(const TCheckedFiles &) = delete;
    TCheckedFiles &operator=(const TCheckedFiles &) = delete;

    // Whether a regular file stands at `path` (a folder counts as missing);
    // it becomes the file Crc32 answers for. A file that exists but cannot
    // be opened raises TError.
    bool Find(const QString &path);
    // The CRC-32 of the file found last; a failed read raises TError.
    std::uint32_t Crc32();

    // See TVerifiedFiles::DropUnnamed; for a check that went through all
    // its entries.
    void DropUnnamed(const std::function<QStringList()> &namedByManifest);

private:
    // Whether the file is there, from the memory or opened; a failed look
    // looks at its folder too.
    bool LookAt(const QString &path);
    bool Reuse(bool &gone);
    void LookAtFolder(const QString &folder);

    const std::unique_ptr<TVerifiedFiles> FMemory;
    const bool FReadEveryFile = true;
    const TChunkCallback FAfterChunk;
    QByteArray FPath; // of the file found last, in UTF-8, for the memory
    std::optional<std::uint32_t> FRemembered;
    std::unique_ptr<TSharedFileReader> FFile;
    qint64 FOpenedAtNs = 0;
    // Folders looked at after a file in them was found missing.
    QSet<QString> FPresentFolders;
    QSet<QString> FMissingFolders;
};

} // namespace varnix
