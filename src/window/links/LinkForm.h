#pragma once
#include <QDialog>
#include <QIcon>
#include <vector>

class QPushButton;

namespace varnix {

class TUrlOpener;

// What the three link windows share: a fixed modal window with only a close
// button, whose buttons each open one web address. Texts are localized when
// the window is built, so they follow the language current at opening.
class TLinkForm : public QDialog {
    Q_OBJECT
public:
    // parent: the window to centre over; it does not own the link window.
    TLinkForm(QWidget *parent, const QString &langId, TUrlOpener &urls);

protected:
    struct TLink {
        QPushButton *button;
        QString key; // the English text, localized on display
        QString address;
        QIcon icon;
    };

    // Sets the caption, then each button's text in order, and binds every
    // button to OpenLinkOf.
    void ShowLinks(const QString &captionKey, std::vector<TLink> links);

    // Opens the address of the button that sent the click; a sender that
    // is none of the buttons opens nothing.
    void OpenLinkOf(QObject *sender);

    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

    QString FLangId;

private:
    TUrlOpener &FUrls;
    std::vector<TLink> FLinks;
};

} // namespace varnix
