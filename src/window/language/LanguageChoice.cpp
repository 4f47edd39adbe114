#include "catalogue/ProductList.h"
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
    miAutoCheck->setChecked(preferences.autoCheck);
    if (UiLanguageIndex < 0 || UiLanguageIndex >= UiLanguageCount)
        UiLanguageIndex = 0;
}

void TmainForm::ApplyLanguage()
{
    // Every interface language uses the English catalogue.
    LangId = QStringLiteral("en");
    FLanguage->ShowLanguage(UiLanguageIndex);

    ui->btnCheck->setText(Localize(QStringLiteral("Check")));
    ui->btnLoad->setText(Localize(QStringLiteral("Download")));
    ui->btnInfo->setText(Localize(QStringLiteral("Get scripts and plugins")));
    ui->btnResource->setText(Localize(QStringLiteral("Websites")));
    ui->btnContacts->setText(Localize(QStringLiteral("Contacts")));
    ui->btnBotKeys->setText(Localize(QStringLiteral("Vivodarevu Ded Licenses")));
    miShow->setText(Localize(QStringLiteral("Show")));
    miCheckForUpdates->setText(Localize(QStringLiteral("Check for updates")));
    miAutoCheck->setText(Localize(QStringLiteral("Auto check")));
    miClose->setText(Localize(QStringLiteral("Close")));

    // Only the placeholder is a text of ours; other entries are product names.
    QComboBox *selector = ui->cbSelectProduct;
    if (selector->count() > 0 && selector->itemData(0, ProductTagRole).toInt() == PlaceholderTag)
        selector->setItemText(0, Localize(QStringLiteral("Select product / script")));
    ui->lblStatus->setText(Localize(QStringLiteral("Status: select product / script")));
}

void TmainForm::btnLanguageClick() { FLanguage->Popup(UiLanguageIndex); }

void TmainForm::LanguageItemClick(int language)
{
    UiLanguageIndex = language;
    ApplyLanguage();
    WritePreference(PreferencesFile(FServices.ProgramFolder()), LanguageKey, UiLanguageIndex);
}

} // namespace varnix
