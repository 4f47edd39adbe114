#include "selfupdate/SelfUpdateFlow.h"

#include "window/frmMain.h"

#include <pugixml.hpp>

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

void TmainForm::SelfUpdate() { FHandedOver = varnix::SelfUpdate(Flow(), SelfUpdateSetting()); }

bool TmainForm::FetchVerifiedFile(pugi::xml_node entry, const QString &target)
{
    return varnix::FetchVerifiedFile(Flow(), SelfUpdateSetting(), entry, target);
}

} // namespace varnix
