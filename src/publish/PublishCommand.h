#pragma once
#include <QStringList>

namespace varnix {

// Runs varnix-publish's command line (the program's name first) and gives
// its exit code: 0 done, 1 failed or (verify) differences found, 2 a wrong
// command line. Results go to standard output, errors to standard error.
int RunPublishCommand(const QStringList &arguments);

} // namespace varnix
