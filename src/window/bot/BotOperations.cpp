#include "bot/BotFlows.h"
#include "settings/LocalSettingsUnit.h"
#include "window/frmMain.h"

namespace varnix {

bool TmainForm::CheckBotProduct(const QString &langId, const QString &productName)
{
    FChecked = varnix::CheckBotProduct(
        Flow(), [this]() -> TLocalSettings & { return Config(); }, langId, productName);
    return FChecked.UpdateAvailable();
}

bool TmainForm::CheckBotSupplement(const QString &langId)
{
    return varnix::CheckBotSupplement(Flow(), langId);
}

bool TmainForm::DownloadBotProduct(const QString &langId, const QString &)
{
    return varnix::DownloadBotProduct(Flow(), DownloadJobs, FChecked, langId);
}

} // namespace varnix
