/*
 * Fills the shared link window with three contact buttons, each opening an address from the build
 * settings.
 */
#include "frmContacts.h"

#include "ui_frmContacts.h"
#include "window/links/LinkAddresses.h"
#include "window/look/Look.h"

namespace varnix {

TContactsForm::TContactsForm(QWidget *parent, const QString &langId, TUrlOpener &urls)
    : TLinkForm(parent, langId, urls), ui(std::make_unique<Ui::TContactsForm>())
{
    // The button pointers passed below are set only by this call.
    ui->setupUi(this);
    ShowLinks(QStringLiteral("Contacts"),
              {
                  {ui->Button1, QStringLiteral("Discord"), links::ChatInvitation(),
                   ImageListIcon(TImageList::Contacts, 0)},
                  {ui->Button2, QStringLiteral("Skype"), links::GroupChatInvitation(),
                   ImageListIcon(TImageList::Contacts, 1)},
                  {ui->Button3, QStringLiteral("Telegram"), links::MessengerContact(),
                   ImageListIcon(TImageList::Contacts, 2)},
              });
}

// unique_ptr needs the full Ui type here, which the header only declares.
TContactsForm::~TContactsForm() = default;

} // namespace varnix
