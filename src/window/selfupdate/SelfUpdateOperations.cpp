#include "selfupdate/SelfUpdateFlow.h"

#include "window/frmMain.h"

namespace varnix {

TSelfUpdateSetting TmainForm::SelfUpdateSetting()
{
    return {FServices.programFile, FServices.updatePublicKey, *FServices.processes, FProgramHash};
}

bool TmainForm::StartupCheck()
{
    SelfUpdate();
    return false;
}

void TmainForm::SelfUpdate()
{
    const TFlow flow = Flow();
    const TSelfUpdateSetting setting = SelfUpdateSetting();
    const auto build = OfferedBuild(flow, setting);
    FHandedOver = build && Ask(NewBuildQuestion()) && InstallBuild(flow, setting, *build);
}

} // namespace varnix
