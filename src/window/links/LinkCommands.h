#pragma once
#include <QObject>
#include <QString>

class QWidget;

namespace Ui {
class TmainForm;
}

namespace varnix {

struct TAppServices;

// The buttons that lead away from the updater: the plugin page, the three
// link windows, and the maker's link in the news panel.
class TLinkCommands : public QObject {
public:
    TLinkCommands(QWidget &window, Ui::TmainForm &controls, const TAppServices &services,
                  const QString &langId);

    void btnInfoClick();
    void btnResourceClick();
    void btnContactsClick();
    void btnBotKeysClick();
    void NewsLinkClick(const QString &address, Qt::MouseButton button);

private:
    QWidget &FWindow;
    const TAppServices &FServices;
    const QString &FLangId;
};

} // namespace varnix
