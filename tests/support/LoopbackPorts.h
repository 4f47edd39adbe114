#pragma once
#include <QtGlobal>

namespace varnix::test {

// A loopback port the system gives out as free at this moment; 0 when none.
// Another program may take it before the caller's server binds it.
quint16 FreeLoopbackPort();

// Whether something accepts connections on the loopback port.
bool AcceptsOnLoopback(quint16 port);

} // namespace varnix::test
