// The bot check that the timer runs every five minutes and the tray menu
// runs on demand, announced in a tray balloon.
#include "language/LanguagePreferences.h"
#include "language/UiLanguages.h"
#include "manifest/BotManifests.h"
#include "window/AppServices.h"
#include "window/tray/TrayResidence.h"

#include <QAction>
#include <QScopeGuard>
#include <QTimer>

namespace varnix {

void TTrayResidence::SetAutoCheck(bool on) { miAutoCheck->setChecked(on); }

void TTrayResidence::StartAutoCheck()
{
    if (miAutoCheck->isChecked())
        Timer1->start();
}

void TTrayResidence::PauseForBatch(bool batchRuns)
{
    if (batchRuns) {
        FTimerWasEnabled = Timer1->isActive();
        Timer1->stop();
    } else if (FTimerWasEnabled && miAutoCheck->isChecked()) {
        Timer1->start();
    }
}

void TTrayResidence::miAutoCheckClick()
{
    WritePreference(PreferencesFile(FServices.ProgramFolder()), AutoCheckKey,
                    miAutoCheck->isChecked() ? 1 : 0);
    Timer1->stop();
    Timer1->setInterval(AutoCheckInterval);
    StartAutoCheck();
}

void TTrayResidence::Timer1Timer()
{
    if (!miAutoCheck->isChecked())
        return;
    if (const auto updateAvailable = RunTrayCheck()) {
        if (*updateAvailable)
            StartTrayNotice(Localize(QStringLiteral("Status: update is available")) + QStringLiteral(": ") +
                            BotProductTitle);
    }
}

void TTrayResidence::miCheckForUpdatesClick()
{
    if (RunTrayCheck())
        StartTrayNotice(FCheck.Status());
}

std::optional<bool> TTrayResidence::RunTrayCheck()
{
    if (FCheck.Busy())
        return std::nullopt;
    Timer1->stop();
    // The five-minute count starts again afterwards, also after an error.
    const auto restartTimer = qScopeGuard([this] {
        Timer1->setInterval(AutoCheckInterval);
        StartAutoCheck();
    });
    return FCheck.CheckBot();
}

} // namespace varnix
