/*
 * Works the program's checksum out ahead of time and lets Run use it to look for a build, ask and
 * install.
 */
#include "window/selfupdate/SelfUpdateOffer.h"

#include "selfupdate/SelfUpdateFlow.h"
#include "window/AppServices.h"

#include <utility>

namespace varnix {

TSelfUpdateOffer::TSelfUpdateOffer(const TAppServices &services, TAsk ask)
    : FServices(services), FAsk(std::move(ask))
{
}

void TSelfUpdateOffer::Prepare()
{
    // A valid future means the work has begun, so calling Prepare again, as Run does, starts
    // nothing twice.
    if (!FProgramHash.valid())
        FProgramHash = PrepareSelfUpdate(FServices.programFile);
}

void TSelfUpdateOffer::Run(const TFlow &flow)
{
    Prepare();
    const TSelfUpdateSetting setting{FServices.programFile, FServices.updatePublicKey, *FServices.processes,
                                     FProgramHash};
    const auto build = OfferedBuild(flow, setting);
    // Each step needs the one before.
    FHandedOver = build && FAsk(NewBuildQuestion()) && InstallBuild(flow, setting, *build);
}

} // namespace varnix
