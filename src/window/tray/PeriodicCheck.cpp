// The bot check that the timer runs every five minutes and the tray menu
// runs on demand, announced in a tray balloon.
#include "language/UiLanguages.h"
#include "manifest/BotManifests.h"
#include "ui_frmMain.h"
#include "window/catalogue/ProductSelectorDrawing.h"
#include "window/frmMain.h"

#include <QScopeGuard>

namespace varnix {

void TmainForm::Timer1Timer()
{
    if (!miAutoCheck->isChecked())
        return;
    if (const auto updateAvailable = RunTrayCheck()) {
        if (*updateAvailable)
            StartTrayNotice(Localize(QStringLiteral("Status: update is available")) + QStringLiteral(": ") +
                            BotProductTitle);
    }
}

void TmainForm::miCheckForUpdatesClick()
{
    if (RunTrayCheck())
        StartTrayNotice(ui->lblStatus->text());
}

std::optional<bool> TmainForm::RunTrayCheck()
{
    // Nothing else may run: a download, a fetch, or a check (which keeps the
    // selector disabled).
    if (FDownloading || FFetch.Busy() || !ui->cbSelectProduct->isEnabled())
        return std::nullopt;
    Timer1->stop();
    // The five-minute count starts again afterwards, also after an error.
    const auto restartTimer = qScopeGuard([this] {
        Timer1->setInterval(AutoCheckInterval);
        if (miAutoCheck->isChecked())
            Timer1->start();
    });
    int entry = ui->cbSelectProduct->findText(BotProductKey, Qt::MatchFixedString);
    if (entry < 0) {
        LoadProductList(LangId);
        entry = ui->cbSelectProduct->findText(BotProductKey, Qt::MatchFixedString);
    }
    if (entry < 0)
        return std::nullopt;
    ui->cbSelectProduct->setCurrentIndex(entry);
    return CheckBotProduct(LangId, BotProductKey);
}

} // namespace varnix
