#pragma once
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace varnix::test {

// Handles events until `condition` holds or `timeoutMs` has passed; whether
// it holds in the end.
inline bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return condition();
}

} // namespace varnix::test
