#pragma once
#include <functional>

namespace varnix::test {

// Handles events until the condition holds or the time runs out; returns
// whether it holds.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

} // namespace varnix::test
