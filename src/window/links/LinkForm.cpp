/*
 * Gives a link window its fixed frame and turns a table of buttons, texts, addresses and icons
 * into working links: ShowLinks stores and binds the table, and a click looks its button up there.
 */
#include "LinkForm.h"

#include "language/UiLanguages.h"
#include "window/AppServices.h"
#include "window/look/TitleBarCursor.h"
#include "window/look/WindowCentring.h"

#include <QPushButton>

namespace varnix {

TLinkForm::TLinkForm(QWidget *parent, const QString &langId, TUrlOpener &urls)
    : QDialog(parent), FLangId(langId), FUrls(urls)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    if (parent)
        CentreOverWhenShown(*this, *parent);
}

void TLinkForm::ShowLinks(const QString &captionKey, std::vector<TLink> links)
{
    // Kept in the member because clicks read it later; a second call would bind the same buttons
    // twice.
    FLinks = std::move(links);
    setWindowTitle(Localize(captionKey));
    for (const TLink &link : FLinks) {
        link.button->setText(Localize(link.key));
        link.button->setIcon(link.icon);
        // sender() yields the button because this dialog is the connection's context.
        connect(link.button, &QPushButton::clicked, this, [this] { OpenLinkOf(sender()); });
    }
}

void TLinkForm::OpenLinkOf(QObject *sender)
{
    for (const TLink &link : FLinks)
        if (link.button == sender) {
            FUrls.Open(link.address);
            return;
        }
}

bool TLinkForm::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // QDialog sees the message only if the first handler returned false.
    return AnswerTitleBarCursor(eventType, message, result, false) ||
           QDialog::nativeEvent(eventType, message, result);
}

} // namespace varnix
