/*
 * Works out which host stands behind a failed transfer whose text gives only a number.
 * FailurePlaces reads an error code or an HTTP status from the text; after a time-out it names the
 * documents' hosts without asking them, otherwise AskHost sends a new request for each distinct
 * document and tells what fails now. A failure that has passed by then adds no line.
 */
#include "cli/FailurePlace.h"

#include "platform/HttpGet.h"
#include "platform/SystemErrors.h"
#include "platform/TransferLoop.h"

#include <QRegularExpression>

#include <future>
#include <optional>

namespace varnix {

namespace {
// A host that is there answers at once; one that is not is known by then.
constexpr std::chrono::seconds LongestAsk{10};

std::optional<int> NumberAfter(const QString &text, const QString &pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
}

// Stops the transfer once the head of the answer is there.
class THeadReceiver final : public THttpReceiver {
public:
    bool OnHeaders(const THttpResponseHead &head) override
    {
        status = head.status;
        return false;
    }
    bool OnData(const char *, qsizetype) override { return false; }
    int status = 0;
};

// One request on the transfer loop, waited for here: the command has
// nothing else to do meanwhile.
THttpOutcome AskOnLoop(const THttpRequest &request, THttpReceiver &receiver)
{
    // With no loop there is nothing to complete the request, and the wait below would not end.
    if (!transfer_loop::Available())
        return {InternetError::InternalError};
    std::promise<THttpOutcome> ended;
    // The lambdas hold references to this function's locals and arguments, which stay valid
    // because get() blocks until the outcome is set. The loop's own thread must not call this, as
    // it would wait for itself.
    transfer_loop::Post([&] {
        StartHttpGet(request, receiver, [&](const THttpOutcome &outcome) { ended.set_value(outcome); });
    });
    return ended.get_future().get();
}

QString UrlOf(const TServedDocument &document)
{
    const bool schemeGiven = document.host.contains(QStringLiteral("://"));
    return (schemeGiven ? QString() : QStringLiteral("http://")) + document.host + document.path;
}

// What asking the document's host now says, if it fails.
std::optional<QString> AskHost(const TServedDocument &document, std::chrono::seconds timeout)
{
    // A time-out of 30 seconds is cut to 10 here; one of 5 stays 5.
    const std::chrono::milliseconds limit = std::min<std::chrono::milliseconds>(timeout, LongestAsk);
    THeadReceiver receiver;
    const THttpOutcome outcome =
        AskOnLoop({document.host, document.path, "VarnixUpdater", nullptr, {limit, limit}}, receiver);
    if (outcome.systemError != 0) {
        const QString proxy =
            outcome.proxy.isEmpty() ? QString() : QStringLiteral(" through proxy %1").arg(outcome.proxy);
        const QString reason =
            outcome.reason.isEmpty() ? SystemErrorDescription(outcome.systemError) : outcome.reason;
        return QStringLiteral("cannot reach %1 host %2%3: %4")
            .arg(document.role, document.host, proxy, reason);
    }
    // A redirect or a success counts as an answer and gives no place.
    if (receiver.status >= 400)
        return HttpFailurePlace(document, receiver.status);
    return std::nullopt;
}
} // namespace

QString HttpFailurePlace(const TServedDocument &document, int status)
{
    return QStringLiteral("%1 host %2 answered HTTP %3 for %4")
        .arg(document.role, document.host)
        .arg(status)
        .arg(UrlOf(document));
}

QStringList FailurePlaces(const QString &failure, const std::vector<TServedDocument> &documents,
                          std::chrono::seconds timeout)
{
    // "Code: 7." gives 7. A text with neither a code nor a status leads to no request and an empty
    // list.
    const std::optional<int> code = NumberAfter(failure, QStringLiteral("Code: (\\d+)\\."));
    const std::optional<int> status = NumberAfter(failure, QStringLiteral("\\bHTTP (\\d{3})\\b"));
    QStringList places;
    QStringList asked;
    for (const TServedDocument &document : documents) {
        // Host and path together make the key: a host that serves one document may refuse another,
        // so both are asked.
        if (asked.contains(document.host + document.path))
            continue;
        asked << document.host + document.path;
        if (code == InternetError::Timeout) {
            // Asking again would only wait as long once more.
            const QString place = QStringLiteral("no answer from %1 host %2 within %3 s")
                                      .arg(document.role, document.host)
                                      .arg(timeout.count());
            if (!places.contains(place))
                places << place;
        } else if (code || status) {
            // Two documents can give the same line, as when the host they share is down; it is
            // listed once.
            if (const std::optional<QString> place = AskHost(document, timeout);
                place && !places.contains(*place))
                places << *place;
        }
    }
    return places;
}

} // namespace varnix
