#pragma once
#include <QStringList>
#include <QStringView>

namespace varnix {

// The programs of an installation, as they stand in its program folder:
// the updater, its command-line companion and its helper (each also with
// ".exe"), the updater's Windows name, and the running program's own file.
const QStringList &UpdaterProgramNames();

// Whether a manifest path names what the updater keeps for itself, so that
// no file of a product or a release may be saved there: anything in or as
// the "Settings" folder (settings, ignore list, timestamps, locks,
// self-update files), or a name that ends like a download's part or its
// identity file. `relativePath` holds the path's segments below the program
// folder, each after a "/". Names are compared as the most lenient file
// system would take them: letter case ignored, trailing dots and blanks
// dropped (Windows does both), and a short "NAME~1" alias in the program
// folder, which may stand for any name there, refused too.
bool NamesUpdaterOwnFile(QStringView relativePath);

// Whether a file name in the program folder itself is one of `programs`,
// compared in the same way.
bool IsUpdaterProgramName(QStringView fileName, const QStringList &programs = UpdaterProgramNames());

} // namespace varnix
