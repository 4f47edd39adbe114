#pragma once
#include "manifest/CatalogueManifest.h"
#include "transfer/FlowView.h"

#include <QString>

#include <future>
#include <optional>

namespace varnix {

struct TFlow;
class TProcessStarter;

// What the self-update needs beyond the flow: the running program file,
// the key its builds must be signed with, and how to start the helper.
struct TSelfUpdateSetting {
    QString programFile;
    // Base64 Ed25519 key; empty: the published checksum alone vouches.
    QString updatePublicKey;
    TProcessStarter &processes;
    // The program file's checksum when it was started in advance (see
    // PrepareSelfUpdate); otherwise the check reads the file itself.
    std::shared_future<QString> programHash = {};
};

// Starts, on a thread of its own, the part of the self-update check that
// needs no server: the transfer library's set-up and the program file's
// checksum, so that they run while the window is being made.
std::shared_future<QString> PrepareSelfUpdate(const QString &programFile);

// The entries of a newer build of the updater that the catalogue offers;
// none when it offers the running build or cannot be read. Its errors end
// in the "Update failed" box.
std::optional<TUpdateEntries> OfferedBuild(const TFlow &flow, const TSelfUpdateSetting &setting);

// The question that offers the build; its default answer is no.
TFlowMessage NewBuildQuestion();

// Downloads an offered build and hands over to the helper that installs
// it. True when the helper has taken over and the process must end. Its
// errors end in the "Update failed" box.
bool InstallBuild(const TFlow &flow, const TSelfUpdateSetting &setting, const TUpdateEntries &build);

// Whether the catalogue publishes a build other than the running one.
bool NewerBuildPublished(const TFlow &flow, const QString &programFile);

// Downloads an update entry's file to `target` in file mode and checks it
// against the entry's checksum (and signature, with a key). An address
// that is no path on the server raises TError.
bool FetchVerifiedFile(const TFlow &flow, const TSelfUpdateSetting &setting, const TFileEntry &entry,
                       const QString &target);

} // namespace varnix
