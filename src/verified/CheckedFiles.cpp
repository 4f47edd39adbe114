#include "CheckedFiles.h"

#include <QFileInfo>

namespace varnix {

namespace {
// Taken only where a folder matters: most files open, in folders that exist.
QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QString();
}
} // namespace

TCheckedFiles::TCheckedFiles(TChunkCallback afterChunk) : FAfterChunk(std::move(afterChunk)) {}

TCheckedFiles::TCheckedFiles(const QString &programFolder, const QString &manifest, bool readEveryFile,
                             TChunkCallback afterChunk)
    : FMemory(
          std::make_unique<TVerifiedFiles>(TVerifiedFiles::FileIn(programFolder, manifest), programFolder)),
      FReadEveryFile(readEveryFile), FAfterChunk(std::move(afterChunk))
{
}

TCheckedFiles::~TCheckedFiles()
{
    if (FMemory)
        FMemory->Save();
}

bool TCheckedFiles::Find(const QString &path)
{
    FRemembered.reset();
    FFile.reset();
    if (FMemory)
        FPath = path.toUtf8(); // converted once, for the memory and the file system
    // A file in a folder found missing is missing too, without a look.
    const bool folderMissing = !FMissingFolders.isEmpty() && FMissingFolders.contains(FolderOf(path));
    if (!folderMissing && LookAt(path))
        return true;
    if (FMemory)
        FMemory->Forget(FPath);
    return false;
}

bool TCheckedFiles::LookAt(const QString &path)
{
    bool gone = false;
    if (FMemory) {
        if (FReadEveryFile)
            FMemory->LookedAt(FPath);
        else if (Reuse(gone))
            return true;
    }
    // A file whose look found nothing there needs no open to fail as well.
    if (!gone) {
        // Taken before the file is opened: a write during the read then
        // makes the entry racy, and a later one changes the identity
        // remembered.
        FOpenedAtNs = FileClockNowNs();
        FFile = std::make_unique<TSharedFileReader>(path);
        if (FFile->IsOpen())
            return true;
    }
    LookAtFolder(FolderOf(path));
    return false;
}

// A product not installed yet, or removed since its files were remembered,
// has all its files in folders that do not exist: one look at such a folder
// spares a look at each of its files.
void TCheckedFiles::LookAtFolder(const QString &folder)
{
    if (folder.isEmpty() || FPresentFolders.contains(folder))
        return;
    if (QFileInfo(folder).isDir())
        FPresentFolders.insert(folder);
    else
        FMissingFolders.insert(folder);
}

// One look at the file's status in place of opening and reading it.
bool TCheckedFiles::Reuse(bool &gone)
{
    const TVerifiedFile *known = FMemory->Reusable(FPath, gone);
    if (known)
        FRemembered = known->crc32;
    return known;
}

std::uint32_t TCheckedFiles::Crc32()
{
    if (FRemembered)
        return *FRemembered;
    const std::uint32_t crc = Crc32Of(*FFile, FAfterChunk);
    if (FMemory)
        FMemory->Remember(
            FPath, {.identity = FFile->Identity(), .hashedAtNs = FOpenedAtNs, .crc32 = crc, .sha256 = {}});
    FRemembered = crc; // the file is read to its end
    return crc;
}

void TCheckedFiles::DropUnnamed(const std::function<QStringList()> &namedByManifest)
{
    if (FMemory)
        FMemory->DropUnnamed(namedByManifest);
}

} // namespace varnix
