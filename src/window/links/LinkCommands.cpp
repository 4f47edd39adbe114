#include "platform/AsciiText.h"
#include "ui_frmMain.h"
#include "window/frmMain.h"
#include "window/links/LinkAddresses.h"
#include "window/links/frmBotKeys.h"
#include "window/links/frmContacts.h"
#include "window/links/frmResources.h"

namespace varnix {

void TmainForm::ConnectLinkCommands()
{
    connect(ui->btnInfo, &QPushButton::clicked, this, &TmainForm::btnInfoClick);
    connect(ui->btnResource, &QPushButton::clicked, this, &TmainForm::btnResourceClick);
    connect(ui->btnContacts, &QPushButton::clicked, this, &TmainForm::btnContactsClick);
    connect(ui->btnBotKeys, &QPushButton::clicked, this, &TmainForm::btnBotKeysClick);
    // The news panel reports only left-button clicks on its links.
    connect(ui->memInfo, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &address) { NewsLinkClick(address.toString(), Qt::LeftButton); });
}

void TmainForm::btnInfoClick() { FServices.urls->Open(links::PluginPage()); }

// Each link window is built anew, so its texts follow the current language,
// and is released when the stack frame ends, however the window closed.
void TmainForm::btnResourceClick()
{
    TResourcesForm form(this, LangId, *FServices.urls);
    form.exec();
}

void TmainForm::btnContactsClick()
{
    TContactsForm form(this, LangId, *FServices.urls);
    form.exec();
}

void TmainForm::btnBotKeysClick()
{
    TBotKeysForm form(this, LangId, *FServices.urls);
    form.exec();
}

// Only the maker's own link opens: other addresses in a news text show as
// links but must not lead the user anywhere.
void TmainForm::NewsLinkClick(const QString &address, Qt::MouseButton button)
{
    if (button == Qt::LeftButton && SameTextAscii(address, links::Website()))
        FServices.urls->Open(links::Website());
}

} // namespace varnix
