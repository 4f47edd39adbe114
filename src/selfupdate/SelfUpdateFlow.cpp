/*
 * Finds out whether the catalogue offers another build, downloads it together with its helper,
 * checks both and starts the helper. OfferedBuild and NewerBuildPublished share NewerBuild, which
 * compares checksums and not versions, so an older build counts as well. InstallBuild fetches both
 * files through FetchVerifiedFile and starts nothing unless both pass. Failures travel as
 * exceptions inside; OfferedBuild and InstallBuild turn them into a message and an empty or false
 * result, while NewerBuildPublished lets them through to its caller.
 */
#include "selfupdate/SelfUpdateFlow.h"

#include "language/UiLanguages.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/ServerDocuments.h"
#include "manifest/TrustedManifests.h"
#include "manifest/Utils.h"
#include "platform/AsciiText.h"
#include "platform/HttpGet.h"
#include "platform/ProcessStarter.h"
#include "platform/TError.h"
#include "selfupdate/BuildSignature.h"
#include "selfupdate/HelperHandOver.h"
#include "transfer/DocumentFetch.h"
#include "transfer/Flow.h"
#include "transfer/FlowView.h"
#include "transfer/RequestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace varnix {

namespace {
void MakeExecutable(const QString &path)
{
    // The execute bits are added to the permissions the file already has, so its read and write
    // bits stay.
    QFile file(path);
    if (!file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser))
        throw TError(QStringLiteral("Cannot make \"%1\" executable: %2").arg(path, file.errorString()));
}

// The update entries of a build other than the running one; none when the
// catalogue cannot be fetched or offers the running build.
std::optional<TUpdateEntries> NewerBuild(const TFlow &flow, const QString &programFile,
                                         const std::shared_future<QString> &programHash)
{
    // A refused catalogue offers no build; the product check says why.
    const auto text = FetchTrustedDocument(flow, flow.hosts.catalogue, CatalogueManifestPath,
                                           TManifestKind::Catalogue, TRefusalNotice::Silent);
    if (!text)
        return std::nullopt;
    const auto entries = FindUpdateEntries(*ReadCatalogue(flow, *text));
    if (!entries)
        return std::nullopt;
    // get() waits for the thread PrepareSelfUpdate started and raises again whatever failed there.
    // An empty future, as NewerBuildPublished passes, has nothing to wait for, so the file is
    // hashed here.
    const QString runningHash = programHash.valid() ? programHash.get() : FileHashText(programFile);
    if (SameTextAscii(runningHash, entries->build.Hash()))
        return std::nullopt;
    return entries;
}

void StartUpdateHelper(const TSelfUpdateSetting &setting, const QString &helper, const QString &newBuild)
{
    // Downloads arrive as plain files; both are run as programs.
    MakeExecutable(newBuild);
    MakeExecutable(helper);
    QString error;
    // The helper gets this process's own id, because it must wait for this process to end before
    // it can replace the program file.
    if (!setting.processes.StartDetached(
            QDir::toNativeSeparators(helper),
            HelperArguments(setting.programFile, newBuild, QCoreApplication::applicationPid()),
            QDir::toNativeSeparators(SelfUpdateFolder(setting.programFile)), error))
        throw TError(error);
}

void DownloadAndHandOver(const TFlow &flow, const TSelfUpdateSetting &setting, const TFileEntry &buildEntry,
                         const TFileEntry &helperEntry)
{
    const QString folder = SelfUpdateFolder(setting.programFile);
    if (!QDir().mkpath(folder))
        throw TError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    // Both targets lie directly in the self-update folder, the only place ReadTask accepts them
    // from.
    const QString newBuild = NewBuildPath(setting.programFile);
    const QString helper = HelperPath(setting.programFile);
    // The build comes first, so a bad one ends the update before the helper is fetched. False
    // becomes an exception here, which gives InstallBuild a single way to report failure.
    if (!FetchVerifiedFile(flow, setting, buildEntry, newBuild))
        throw TError(QStringLiteral("Updater download failed verification. Please try again."));
    if (!FetchVerifiedFile(flow, setting, helperEntry, helper))
        throw TError(QStringLiteral("Update helper download failed verification. Please try again."));
    StartUpdateHelper(setting, helper, newBuild);
}
} // namespace

std::shared_future<QString> PrepareSelfUpdate(const QString &programFile)
{
    // The path is captured by value because the thread can outlive the caller's string. An
    // exception is kept in the future until get() is called, and letting go of the last copy of
    // the future waits for the thread to finish.
    return std::async(std::launch::async, [programFile] {
        PrepareHttpTransfers();
        return FileHashText(programFile);
    });
}

namespace {
void ShowUpdateFailed(const TFlow &flow, const std::exception &error)
{
    // The caption stays English in every language.
    flow.view.ShowMessage({QStringLiteral("Update failed"), ErrorMessage(error), TFlowMessage::Critical});
}
} // namespace

std::optional<TUpdateEntries> OfferedBuild(const TFlow &flow, const TSelfUpdateSetting &setting)
{
    try {
        // A failed checksum from the prepared future also surfaces in this call, so it is shown
        // like a failed fetch.
        return NewerBuild(flow, setting.programFile, setting.programHash);
    } catch (const std::exception &error) {
        ShowUpdateFailed(flow, error);
        return std::nullopt;
    }
}

TFlowMessage NewBuildQuestion()
{
    return {Localize(QStringLiteral("Information")),
            Localize(QStringLiteral("A new version of Varnix updater is available. Want to update?")),
            TFlowMessage::Information};
}

bool InstallBuild(const TFlow &flow, const TSelfUpdateSetting &setting, const TUpdateEntries &build)
{
    try {
        DownloadAndHandOver(flow, setting, build.build, build.helper);
        return true;
    } catch (const std::exception &error) {
        ShowUpdateFailed(flow, error);
        return false;
    }
}

bool NewerBuildPublished(const TFlow &flow, const QString &programFile)
{
    return NewerBuild(flow, programFile, {}).has_value();
}

// The checks run from transfer to checksum to signature, and the first failure ends them. After
// false a rejected file may still lie at `target`, so it may be run only after true.
bool FetchVerifiedFile(const TFlow &flow, const TSelfUpdateSetting &setting, const TFileEntry &entry,
                       const QString &target)
{
    const QString url = entry.Url();
    const auto path = EncodedRequestPath(url);
    if (!path)
        throw TError(QStringLiteral("The update's address \"%1\" is not a path on the server.").arg(url));
    QString unused;
    // Its sha256 and size, which a signed catalogue gives every file, are
    // checked as it arrives.
    const TExpectedHashes hashes = EntryHashes(entry);
    // Only a result above zero counts as fetched, and the file must then really be there, since
    // the checks below read it from the disk.
    if (flow.fetch.FetchDocument(flow.hosts.catalogue, *path, target, unused,
                                 {.sha256 = hashes.sha256, .size = hashes.size}) <= 0 ||
        !QFileInfo(target).isFile())
        return false;
    if (!SameTextAscii(FileHashText(target), entry.Hash()))
        return false;
    // A checksum guards against damage on the way, not against a changed
    // file: a build with a trusted key runs only what its owner signed.
    if (setting.updatePublicKey.isEmpty())
        return true;
    // With a key set, an entry without a signature fails just as one with a wrong signature does.
    return entry.signature && FileSignatureValid(target, *entry.signature, setting.updatePublicKey);
}

} // namespace varnix
