#include "window/links/LinkCommands.h"

#include "platform/AsciiText.h"
#include "ui_frmMain.h"
#include "window/AppServices.h"
#include "window/links/LinkAddresses.h"
#include "window/links/frmBotKeys.h"
#include "window/links/frmContacts.h"
#include "window/links/frmResources.h"

namespace varnix {

TLinkCommands::TLinkCommands(QWidget &window, Ui::TmainForm &controls, const TAppServices &services,
                             const QString &langId)
    : FWindow(window), FServices(services), FLangId(langId)
{
    connect(controls.btnInfo, &QPushButton::clicked, this, &TLinkCommands::btnInfoClick);
    connect(controls.btnResource, &QPushButton::clicked, this, &TLinkCommands::btnResourceClick);
    connect(controls.btnContacts, &QPushButton::clicked, this, &TLinkCommands::btnContactsClick);
    connect(controls.btnBotKeys, &QPushButton::clicked, this, &TLinkCommands::btnBotKeysClick);
    // The news panel reports only left-button clicks on its links.
    connect(controls.memInfo, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &address) { NewsLinkClick(address.toString(), Qt::LeftButton); });
}

void TLinkCommands::btnInfoClick() { FServices.urls->Open(links::PluginPage()); }

// Each link window is built anew, so its texts follow the current language,
// and is released when the stack frame ends, however the window closed.
void TLinkCommands::btnResourceClick()
{
    TResourcesForm form(&FWindow, FLangId, *FServices.urls);
    form.exec();
}

void TLinkCommands::btnContactsClick()
{
    TContactsForm form(&FWindow, FLangId, *FServices.urls);
    form.exec();
}

void TLinkCommands::btnBotKeysClick()
{
    TBotKeysForm form(&FWindow, FLangId, *FServices.urls);
    form.exec();
}

// Only the maker's own link opens: other addresses in a news text show as
// links but must not lead the user anywhere.
void TLinkCommands::NewsLinkClick(const QString &address, Qt::MouseButton button)
{
    if (button == Qt::LeftButton && SameTextAscii(address, links::Website()))
        FServices.urls->Open(links::Website());
}

} // namespace varnix
