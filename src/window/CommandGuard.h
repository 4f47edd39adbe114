#pragma once
#include <exception>
#include <functional>
#include <utility>

namespace varnix {

// Runs a command of the window; an error it raises reaches the window's
// error display rather than the event loop.
class TCommandGuard {
public:
    using TShowError = std::function<void(const std::exception &error)>;
    explicit TCommandGuard(TShowError showError) : FShowError(std::move(showError)) {}

    template <typename Operation> void operator()(Operation &&operation) const
    {
        try {
            operation();
        } catch (const std::exception &error) {
            FShowError(error);
        }
    }

private:
    TShowError FShowError;
};

} // namespace varnix
