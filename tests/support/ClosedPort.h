#pragma once
#include <QString>

namespace varnix::test {

// "127.0.0.1:port" of a loopback port that this process holds without
// listening: every connection to it is refused at once, and no other
// program can take the port while the tests run.
QString ClosedHost();

} // namespace varnix::test
