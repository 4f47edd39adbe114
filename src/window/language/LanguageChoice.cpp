#include "catalogue/ProductList.h"
#include "language/LanguagePreferences.h"
#include "language/UiLanguages.h"
#include "ui_frmMain.h"
#include "window/frmMain.h"
#include "window/language/LanguageFlags.h"

#include <QActionGroup>

namespace varnix {

namespace {
QIcon FlagIcon(const QImage &flag) { return QIcon(QPixmap::fromImage(flag)); }
} // namespace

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
    if (FLanguageFlags.empty())
        DrawLanguageFlags(FLanguageFlags);
    ui->btnLanguage->setIconSize(QSize(FlagWidth, FlagHeight));
    ui->btnLanguage->setIcon(FlagIcon(FLanguageFlags[static_cast<size_t>(UiLanguageIndex)]));
    ui->btnLanguage->setText(QString());
    ui->btnLanguage->setToolTip(LanguageShortNames[static_cast<size_t>(UiLanguageIndex)]);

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

void TmainForm::btnLanguageClick()
{
    if (!FLanguageMenu) {
        FLanguageMenu = new QMenu(this);
        FLanguageMenu->setObjectName(QStringLiteral("FLanguageMenu"));
        auto *radio = new QActionGroup(FLanguageMenu);
        for (int index = 0; index < UiLanguageCount; ++index) {
            QAction *item = FLanguageMenu->addAction(FlagIcon(FLanguageFlags[static_cast<size_t>(index)]),
                                                     LanguageDisplayNames[static_cast<size_t>(index)]);
            item->setData(index);
            item->setCheckable(true);
            radio->addAction(item);
            connect(item, &QAction::triggered, this,
                    [this, item] { Guarded([this, item] { LanguageItemClick(item); }); });
        }
    }
    for (QAction *item : FLanguageMenu->actions())
        item->setChecked(item->data().toInt() == UiLanguageIndex);
    FLanguageMenu->popup(ui->btnLanguage->mapToGlobal(QPoint(0, ui->btnLanguage->height())));
}

void TmainForm::LanguageItemClick(QAction *item)
{
    UiLanguageIndex = item->data().toInt();
    ApplyLanguage();
    WritePreference(PreferencesFile(FServices.ProgramFolder()), LanguageKey, UiLanguageIndex);
}

} // namespace varnix
