/*
 * Carries the interface language between the preferences file and the window through
 * UiLanguageIndex, which loading or a menu choice sets and ApplyLanguage then turns into the flag
 * and texts.
 */
#include "language/LanguagePreferences.h"
#include "language/UiLanguages.h"
#include "ui_frmMain.h"
#include "window/frmMain.h"

namespace varnix {

void TmainForm::LoadPreferences()
{
    const TLanguagePreferences preferences =
        ReadLanguagePreferences(PreferencesFile(FServices.ProgramFolder()));
    UiLanguageIndex = preferences.language;
    FTray.SetAutoCheck(preferences.autoCheck);
    // ShowLanguage uses the index unchecked on arrays, so a stored -1 or UiLanguageCount becomes 0
    // here.
    if (UiLanguageIndex < 0 || UiLanguageIndex >= UiLanguageCount)
        UiLanguageIndex = 0;
}

void TmainForm::ApplyLanguage()
{
    // Every interface language uses the English catalogue.
    LangId = QStringLiteral("en");
    FLanguage->ShowLanguage(UiLanguageIndex);

    ui->btnInfo->setText(Localize(QStringLiteral("Get scripts and plugins")));
    ui->btnResource->setText(Localize(QStringLiteral("Websites")));
    ui->btnContacts->setText(Localize(QStringLiteral("Contacts")));
    ui->btnBotKeys->setText(Localize(QStringLiteral("Vivodarevu Ded Licenses")));
    FTray.ApplyLanguage();
    FProducts.ApplyLanguage();
}

void TmainForm::btnLanguageClick() { FLanguage->Popup(UiLanguageIndex); }

void TmainForm::LanguageItemClick(int language)
{
    // Set first because ApplyLanguage reads it; the file is written after the window has changed.
    UiLanguageIndex = language;
    ApplyLanguage();
    WritePreference(PreferencesFile(FServices.ProgramFolder()), LanguageKey, UiLanguageIndex);
}

} // namespace varnix
