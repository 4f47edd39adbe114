#pragma once
#include "HelperTask.h"

namespace varnix::helper {

// Puts the new build in place of the program file and starts it. The old
// program file is kept as a backup beside it until the new build has
// started; when it cannot be started, the old build is put back and started
// again. Raises TError on failure, after which the program file is whole:
// either the old build or the new one, never a mix.
void ReplaceAndStart(const THelperTask &task);

} // namespace varnix::helper
