/*
 * Forwards the panel's bot commands to the flow functions of the same names; the check stores its
 * result in FChecked, and the download takes that stored result as its input.
 */
#include "bot/BotFlows.h"
#include "settings/LocalSettingsUnit.h"
#include "window/catalogue/ProductPanel.h"

namespace varnix {

bool TProductPanel::CheckBotProduct(const QString &langId, const QString &productName)
{
    FChecked = varnix::CheckBotProduct(Flow(), FConfig, langId, productName);
    return FChecked.UpdateAvailable();
}

bool TProductPanel::CheckBotSupplement(const QString &langId)
{
    return varnix::CheckBotSupplement(Flow(), langId);
}

bool TProductPanel::DownloadBotProduct(const QString &langId, const QString &)
{
    return varnix::DownloadBotProduct(Flow(), DownloadJobs, FChecked, langId);
}

} // namespace varnix
