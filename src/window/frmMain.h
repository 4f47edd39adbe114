#pragma once
#include "window/AppServices.h"
#include "window/CommandGuard.h"
#include "window/catalogue/ProductPanel.h"
#include "window/language/LanguageMenu.h"
#include "window/links/LinkCommands.h"
#include "window/selfupdate/SelfUpdateOffer.h"
#include "window/tray/TrayResidence.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class TmainForm;
}

namespace varnix {

class TLocalSettings;

// The main window: the state of a running updater, composed of its parts,
// each with its own widgets and commands: the tray with the periodic check,
// the product panel, the links and the self-update offer. The window
// itself starts them in order, speaks the chosen language and decides when
// it may close.
class TmainForm : public QWidget {
    Q_OBJECT
public:
    // When the servers are first asked, for the product list and then for
    // a newer build: while the window is made, or once it has been painted,
    // so that the program's window shows at once however slow they are.
    enum class ServerRequests { AtCreation, AfterFirstPaint };
    explicit TmainForm(TAppServices services, ServerRequests requests = ServerRequests::AtCreation);
    ~TmainForm() override;

    TTrayResidence &Tray() { return FTray; }
    const TTrayResidence &Tray() const { return FTray; }
    TProductPanel &Products() { return FProducts; }
    TLinkCommands &Links() { return FLinks; }

    // The application's top-level error display.
    void ShowError(const std::exception &error);

    // Self-update: the start-up check offers a newer build of the updater
    // and, when the user agrees, hands over to the helper that installs it.
    bool StartupCheck();
    void SelfUpdate();
    // The helper has taken over: the process must end without showing the
    // window, so that the helper can replace the program file.
    bool HandedOver() const { return FSelfUpdate.HandedOver(); }

signals:
    // The window agreed to close. The program ends with it, also when it
    // was closed from the tray while hidden, which Qt does not count as its
    // last window closing.
    void Closed();

protected:
    bool event(QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void ShowButtonImages();
    void FormActivate();
    void OpenSettings();
    // The ignore-list store; raises when window creation could not open it.
    TLocalSettings &Config();

    // Interface language: the preferences file, the texts, the flag menu.
    void LoadPreferences();
    void ApplyLanguage();
    void btnLanguageClick();
    void LanguageItemClick(int language);

    // The icon, the list of products (when the window is already shown)
    // and the check for a newer build, then the periodic check: the last
    // steps of the start.
    void AskServers(bool windowShown);

    std::unique_ptr<Ui::TmainForm> ui;
    TAppServices FServices;
    const TCommandGuard FGuard{[this](const std::exception &error) { ShowError(error); }};
    // Until the first paint, when the servers are asked only after it.
    bool FServersAfterFirstPaint;
    QString LangId = QStringLiteral("en");
    std::unique_ptr<TLocalSettings> FConfig;
    // The parts, made once the controls are. The product panel and the tray
    // know each other, but neither asks the other anything while it is made.
    TProductPanel FProducts;
    TTrayResidence FTray;
    TLinkCommands FLinks;
    TSelfUpdateOffer FSelfUpdate{
        FServices, [this](const TFlowMessage &question) { return FProducts.View().Ask(question); }};
    std::optional<TLanguageMenu> FLanguage;
};

} // namespace varnix
