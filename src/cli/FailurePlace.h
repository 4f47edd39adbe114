#pragma once
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace varnix {

// A document a command fetches, and the host that serves it.
struct TServedDocument {
    QString role; // "catalogue" or "bot", as the user knows the host
    QString host; // "host[:port]" or "https://host[:port]"
    QString path; // its request path
};

// What a terminal user needs besides the window's text of a failed
// transfer, which names neither the host nor the system's reason: one line
// per host the command used that fails now, with the proxy it went through
// and the reason in the system's or the TLS library's words, e.g.
//   cannot reach catalogue host 127.0.0.1:8080: Connection refused
// A time-out names the hosts and the time; an HTTP error the status and
// the url. Empty when `failure` names no transfer failure, or when every
// host answers. Each host is asked once, for its document's head.
QStringList FailurePlaces(const QString &failure, const std::vector<TServedDocument> &documents,
                          std::chrono::seconds timeout);

// The place of a document its host refused with an HTTP `status`, e.g.
//   catalogue host 127.0.0.1:8080 answered HTTP 404 for http://127.0.0.1:8080/a.lua
QString HttpFailurePlace(const TServedDocument &document, int status);

} // namespace varnix
