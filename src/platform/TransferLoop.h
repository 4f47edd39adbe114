#pragma once
#include <QString>
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>

namespace varnix {

// A transfer the loop drives: an easy handle its maker has set up.
class TLoopTransfer {
public:
    virtual ~TLoopTransfer() = default;
    virtual CURL *Handle() const = 0;
    // Asked at every pass of the loop: whether the transfer must end now,
    // because it was asked to stop or the server has gone quiet.
    virtual bool MustEnd(std::chrono::steady_clock::time_point now) = 0;
    // The transfer has ended, by the library with `code` or because it had
    // to; it is destroyed right after.
    virtual void Finish(CURLcode code) = 0;
};

// The one thread that runs every transfer of the process, through the
// library's multi interface: a thousand files cost one thread, not one
// each. Everything but Post and SetRateLimit is called on the loop's own
// thread, from a posted job or a transfer's callbacks; so are those jobs,
// the transfers' callbacks and the timers' jobs.
namespace transfer_loop {

// Whether the loop runs: it needs the transfer library (see CurlLibrary.h).
bool Available();

// Runs `job` on the loop's thread soon; from any thread, once Available.
void Post(std::function<void()> job);

// Runs the transfer once a connection of its host's limit is free (see
// ConnectionLimit.h); the slot is given back when it ends.
void Start(std::unique_ptr<TLoopTransfer> transfer, const QString &host);

// Runs `job` after `delay`, unless cancelled first.
using TTimer = quint64;
TTimer After(std::chrono::milliseconds delay, std::function<void()> job);
void Cancel(TTimer timer);

// The most bytes per second that all transfers together receive; 0: no
// limit. From any thread.
void SetRateLimit(qint64 bytesPerSecond);
qint64 RateLimit();

// Whether a transfer may take `bytes` more of its body now; when not, the
// transfer's write callback pauses it, and the loop lets it go on once the
// limit allows.
bool Admit(CURL *handle, qint64 bytes);

} // namespace transfer_loop

} // namespace varnix
