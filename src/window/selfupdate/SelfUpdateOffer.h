#pragma once
#include "transfer/FlowView.h"

#include <QString>

#include <functional>
#include <future>

namespace varnix {

struct TAppServices;
struct TFlow;

// The window's part of the self-update: the running program's checksum,
// worked out beside the window's first requests, the question that offers
// a newer build, and whether the helper has taken over.
class TSelfUpdateOffer {
public:
    using TAsk = std::function<bool(const TFlowMessage &question)>;
    TSelfUpdateOffer(const TAppServices &services, TAsk ask);

    // Starts working out the running program's checksum, and readies the
    // transfers, on a thread of their own; Run waits for them. Not before
    // the window is painted: loading the transfer library and reading the
    // program file would hold its first paint back.
    void Prepare();
    // Offers a newer build and, when the person agrees, hands over to the
    // helper that installs it.
    void Run(const TFlow &flow);
    // The helper has taken over: the process must end without showing the
    // window, so that the helper can replace the program file.
    bool HandedOver() const { return FHandedOver; }

private:
    const TAppServices &FServices;
    TAsk FAsk;
    std::shared_future<QString> FProgramHash;
    bool FHandedOver = false;
};

} // namespace varnix
