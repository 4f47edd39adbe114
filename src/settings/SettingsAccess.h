#pragma once
#include <functional>

namespace varnix {

class TLocalSettings;

// The ignore-list store, reached only when a flow needs it, so that a flow
// that fails earlier does not ask for a store that could not be opened.
using TSettingsAccess = std::function<TLocalSettings &()>;

} // namespace varnix
