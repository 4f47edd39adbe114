/*
 * Polls a condition between short spells of event handling, asking it at least once even without
 * time left.
 */
#include "support/Waiting.h"

#include <QDeadlineTimer>
#include <QTest>

namespace varnix::test {

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace varnix::test
