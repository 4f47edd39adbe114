#pragma once
#include <QString>

class QApplication;

namespace varnix {

class TMessageBoxes;
class TSingleInstance;

// The name of the per-user lock that lets one copy run, fixed for the product.
extern const QString InstanceLockName;

// True when another copy holds the lock. The user is then told which
// program runs, and this copy must end without a window.
bool AnotherCopyRuns(TSingleInstance &instance, TMessageBoxes &boxes, const QString &programFile);

// The updater from its single-copy rule to the end of its window, in an
// application made by the caller; the exit code.
int RunUpdater(QApplication &application);

} // namespace varnix
