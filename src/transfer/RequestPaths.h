#pragma once
#include <QString>

#include <optional>

namespace varnix {

// The request path of a manifest's address, percent-encoded so that it can
// only ever be a path on the manifest's own server: it must start with "/"
// (so that nothing in it can be taken for a user, a host or a port), and
// every character that is not allowed as it stands in a path or a query
// (blanks, quotes, "#", "\", controls, letters beyond ASCII as UTF-8, a "%"
// not followed by two hex digits) is written as "%XX". What a maker wrote
// already encoded, and a query after "?", is kept. None when the address
// does not start with "/".
std::optional<QString> EncodedRequestPath(const QString &address);

} // namespace varnix
