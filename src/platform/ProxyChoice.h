#pragma once
#include <QProcessEnvironment>
#include <QString>

namespace varnix {

// The proxy the environment names for a request to `host` (a name or an
// address, without port) over `scheme`, read as the transfer library reads
// it: "<scheme>_proxy" (for schemes other than http also in capitals), else
// all_proxy or ALL_PROXY; none when no_proxy (else NO_PROXY) names the
// host. Empty when none applies.
//
// The transfers pass the result to the library themselves, so that the
// proxy an error names is the one that was used.
QString ProxyFor(const QString &scheme, const QString &host, const QProcessEnvironment &environment);
// The same, from this process's environment.
QString ProxyFor(const QString &scheme, const QString &host);

// Whether a no_proxy list names the host: "*" alone names every host; an
// entry names its own host name and the names below it (leading and
// trailing dots aside, in any letter case), or an address with an optional
// prefix length ("10.0.0.0/8").
bool NoProxyNames(const QString &host, const QString &noProxy);

// The proxy as an error may show it: without user name and password.
QString ProxyShownName(const QString &proxy);

} // namespace varnix
