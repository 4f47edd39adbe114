/*
 * Fills the shared link window with two website pages and a chat invitation.
 */
#include "frmResources.h"

#include "ui_frmResources.h"
#include "window/links/LinkAddresses.h"
#include "window/look/Look.h"

namespace varnix {

TResourcesForm::TResourcesForm(QWidget *parent, const QString &langId, TUrlOpener &urls)
    : TLinkForm(parent, langId, urls), ui(std::make_unique<Ui::TResourcesForm>())
{
    // Must come first: ShowLinks reads the buttons it creates.
    ui->setupUi(this);
    // The Websites list has one image, so all three use index 0; index 1 would give an empty icon.
    ShowLinks(QStringLiteral("Websites"),
              {
                  {ui->Button1, QStringLiteral("Vivodarevu Ded website"), links::Website(),
                   ImageListIcon(TImageList::Websites, 0)},
                  {ui->Button2, QStringLiteral("Plugins website"), links::InstallationInstructions(),
                   ImageListIcon(TImageList::Websites, 0)},
                  {ui->Button3, QStringLiteral("Players forum"), links::ChatInvitation(),
                   ImageListIcon(TImageList::Websites, 0)},
              });
}

// Needs the complete Ui type for unique_ptr's deletion.
TResourcesForm::~TResourcesForm() = default;

} // namespace varnix
