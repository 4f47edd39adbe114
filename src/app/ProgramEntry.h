#pragma once
#include <QString>

class QApplication;

namespace varnix {

class MessageBoxes;
class SingleInstance;

// The name of the per-user lock that lets one copy run, fixed for the product.
extern const QString InstanceLockName;

// True when another copy holds the lock. The user is then told which
// program runs, and this copy must end without a window.
bool AnotherCopyRuns(SingleInstance &instance, MessageBoxes &boxes, const QString &programFile);

// The updater from its single-copy rule to the end of its window, in an
// application made by the caller; the exit code.
int RunUpdater(QApplication &application);

} // namespace varnix
