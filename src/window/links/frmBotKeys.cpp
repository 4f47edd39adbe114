/*
 * Fills the shared link window with five licence buttons that differ in text and icon but open the
 * same shop address.
 */
#include "frmBotKeys.h"

#include "ui_frmBotKeys.h"
#include "window/links/LinkAddresses.h"
#include "window/look/Look.h"

namespace varnix {

TBotKeysForm::TBotKeysForm(QWidget *parent, const QString &langId, TUrlOpener &urls)
    : TLinkForm(parent, langId, urls), ui(std::make_unique<Ui::TBotKeysForm>())
{
    // setupUi creates the buttons, so it must run before ShowLinks receives their pointers.
    ui->setupUi(this);
    // Icon indexes 0 to 4 are the whole Licenses list; ImageListIcon returns an empty icon for any
    // other.
    ShowLinks(QStringLiteral("Vivodarevu Ded Licenses"),
              {
                  {ui->Button1, QStringLiteral("Vivodarevu Ded License A"), links::LicenceShop(),
                   ImageListIcon(TImageList::Licenses, 0)},
                  {ui->Button2, QStringLiteral("Vivodarevu Ded License B"), links::LicenceShop(),
                   ImageListIcon(TImageList::Licenses, 1)},
                  {ui->Button3, QStringLiteral("Vivodarevu Ded License C"), links::LicenceShop(),
                   ImageListIcon(TImageList::Licenses, 2)},
                  {ui->Button4, QStringLiteral("Vivodarevu Ded License D"), links::LicenceShop(),
                   ImageListIcon(TImageList::Licenses, 3)},
                  {ui->Button5, QStringLiteral("Vivodarevu Ded License E"), links::LicenceShop(),
                   ImageListIcon(TImageList::Licenses, 4)},
              });
}

// Defined here, where the Ui type is complete, as unique_ptr needs to delete it.
TBotKeysForm::~TBotKeysForm() = default;

} // namespace varnix
