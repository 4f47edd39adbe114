/*
 * Compares the running program with the build the catalogue names and, when the person agrees,
 * fetches that build and a helper program, then starts the helper. Both downloads must pass their
 * checks before anything is made executable or started. Steps after the question report trouble by
 * throwing; SelfUpdate catches it and shows one message box.
 */
#include "window/frmMain.h"
#include "catalogue/CatalogueManifest.h"
#include "catalogue/ManifestXml.h"
#include "catalogue/ServerDocuments.h"
#include "catalogue/Utils.h"
#include "language/UiLanguages.h"
#include "platform/TError.h"
#include "selfupdate/BuildSignature.h"
#include "selfupdate/HelperHandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnix {

namespace {
void MakeExecutable(const QString &path)
{
    // Adds the execute bits to the permissions the file already has, so its read and write rights
    // stay as they were.
    QFile file(path);
    if (!file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser))
        throw TError(QStringLiteral("Cannot make \"%1\" executable: %2").arg(path, file.errorString()));
}

bool UserWantsUpdate(MessageBoxes &boxes, QWidget *owner)
{
    return boxes.Show({owner, Localize(QStringLiteral("Information")),
                       Localize(QStringLiteral("A new version of Varnix updater is available. Want to update?")),
                       QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) ==
           QMessageBox::Yes;
}
} // namespace

bool TmainForm::StartupCheck()
{
    SelfUpdate();
    return false;
}

void TmainForm::SelfUpdate()
{
    try {
        QString text;
        // A result of zero or less ends the check without a message.
        if (FetchDocument(FServices.hosts.catalogue, CatalogueManifestPath, QString(), text) <= 0)
            return;
        const pugi::xml_document manifest = ParseManifest(text);
        const auto entries = FindUpdateEntries(manifest);
        // The entries are tested first because the checksum comparison reads through them. Equal
        // checksums mean the program already is the offered build; the comparison tells only that
        // builds differ, not which one is newer.
        if (!entries ||
            EqualsIgnoringAsciiCase(FileHashText(FServices.programFile), RequiredAttribute(entries->build, "hash")))
            return;
        if (UserWantsUpdate(*FServices.boxes, this))
            DownloadAndHandOver(entries->build, entries->helper);
    } catch (const std::exception &error) {
        // The caption stays English in every language.
        FServices.boxes->Show({this, QStringLiteral("Update failed"), ErrorMessage(error), QMessageBox::Critical});
    }
}

void TmainForm::DownloadAndHandOver(pugi::xml_node buildEntry, pugi::xml_node helperEntry)
{
    const QString folder = SelfUpdateFolder(FServices.programFile);
    if (!QDir().mkpath(folder))
        throw TError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    const QString newBuild = NewBuildPath(FServices.programFile);
    const QString helper = HelperPath(FServices.programFile);
    if (!FetchVerifiedFile(buildEntry, newBuild))
        throw TError(QStringLiteral("Updater download failed verification. Please try again."));
    if (!FetchVerifiedFile(helperEntry, helper))
        throw TError(QStringLiteral("Update helper download failed verification. Please try again."));
    StartUpdateHelper(helper, newBuild);
}

bool TmainForm::FetchVerifiedFile(pugi::xml_node entry, const QString &target)
{
    QString unused;
    // The fetch result alone is not enough: the target must also exist as a regular file before
    // its checksum is read.
    if (FetchDocument(FServices.hosts.catalogue, RequiredAttribute(entry, "url"), target, unused) <= 0 ||
        !QFileInfo(target).isFile())
        return false;
    if (!EqualsIgnoringAsciiCase(FileHashText(target), RequiredAttribute(entry, "hash")))
        return false;
    // A checksum guards against damage on the way, not against a changed
    // file: a build with a trusted key runs only what its owner signed.
    if (FServices.updatePublicKey.isEmpty())
        return true;
    // Once a key is set, an entry without a signature attribute is refused just like one whose
    // signature does not match.
    const pugi::xml_attribute signature = entry.attribute("signature");
    return signature && FileSignatureValid(target, QString::fromUtf8(signature.value()), FServices.updatePublicKey);
}

void TmainForm::StartUpdateHelper(const QString &helper, const QString &newBuild)
{
    // Downloads arrive as plain files; both are run as programs.
    MakeExecutable(newBuild);
    MakeExecutable(helper);
    QString error;
    if (!FServices.processes->StartDetached(
            QDir::toNativeSeparators(helper),
            HelperArguments(FServices.programFile, newBuild, QCoreApplication::applicationPid()),
            QDir::toNativeSeparators(SelfUpdateFolder(FServices.programFile)), error))
        throw TError(error);
    // Reached only when the helper has started; a failed start throws above and leaves the flag as
    // it was.
    FHandedOver = true;
}

} // namespace varnix
