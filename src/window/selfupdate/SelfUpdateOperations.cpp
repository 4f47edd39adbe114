/*
 * Passes the window's self-update on to FSelfUpdate, with FProducts' flow.
 */
#include "window/frmMain.h"

namespace varnix {

bool TmainForm::StartupCheck()
{
    SelfUpdate();
    return false;
}

void TmainForm::SelfUpdate() { FSelfUpdate.Run(FProducts.Flow()); }

} // namespace varnix
