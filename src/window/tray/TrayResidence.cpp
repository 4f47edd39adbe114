#include "window/frmMain.h"

#include "language/LanguagePreferences.h"
#include "language/UiLanguages.h"

#include <QCloseEvent>
#include <QScopeGuard>
#include <cstdio>

namespace varnix {

namespace {
const QString ApplicationTitle = QStringLiteral("Varnix Updater");
// The limits of the Windows notification record, kept on every platform.
constexpr int BalloonTitleLimit = 63;
constexpr int BalloonTextLimit = 255;
constexpr int BalloonTimeoutMs = 10000;
constexpr int NoticeDelayMs = 300;
} // namespace

void TmainForm::ConnectTray()
{
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Guarded([this] { RestoreFromTray(); });
    });
    connect(TrayIcon1, &QSystemTrayIcon::messageClicked, this,
            [this] { Guarded([this] { RestoreFromTray(); }); });
    connect(miShow, &QAction::triggered, this, [this] { Guarded([this] { RestoreFromTray(); }); });
    connect(miAutoCheck, &QAction::triggered, this, [this] { Guarded([this] { miAutoCheckClick(); }); });
    connect(miClose, &QAction::triggered, this, [this] { Guarded([this] { miCloseClick(); }); });
    connect(miCheckForUpdates, &QAction::triggered, this,
            [this] { Guarded([this] { miCheckForUpdatesClick(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { Guarded([this] { Timer1Timer(); }); });
}

void TmainForm::ShowTrayIcon()
{
    TrayIcon1->setIcon(windowIcon());
    TrayIcon1->setVisible(true);
    TrayIcon1->setToolTip(ApplicationTitle);
}

void TmainForm::StartTrayNotice(const QString &text)
{
    FNoticeText = text;
    if (!FNoticeTimer) {
        FNoticeTimer = new QTimer(this);
        FNoticeTimer->setInterval(NoticeDelayMs);
        connect(FNoticeTimer, &QTimer::timeout, this, [this] { ShowTrayNotice(); });
    }
    FNoticeTimer->stop();
    FNoticeTimer->start();
}

void TmainForm::ShowTrayNotice()
{
    FNoticeTimer->stop();
    TrayIcon1->setVisible(true);
    const QString title = ApplicationTitle.left(BalloonTitleLimit);
    const QString text = FNoticeText.left(BalloonTextLimit);
    int failure = FServices.balloons->Show(*TrayIcon1, title, text, BalloonTimeoutMs);
    if (failure) {
        // Adding the icon anew helps after the tray host has restarted.
        TrayIcon1->setVisible(false);
        TrayIcon1->setVisible(true);
        failure = FServices.balloons->Show(*TrayIcon1, title, text, BalloonTimeoutMs);
    }
    if (failure)
        std::fprintf(stderr, "Varnix tray notification failed: %d\n", failure);
}

void TmainForm::NotifyRunningInTray()
{
    StartTrayNotice(Localize(QStringLiteral(
        "The updater is running in the system tray. Click this notification or the tray icon to open it.")));
}

// Minimizing, by any route, sends the window to the tray.
void TmainForm::FormResize()
{
    if (FRestoringFromTray || !isMinimized())
        return;
    hide();
    TrayIcon1->setVisible(true);
    NotifyRunningInTray();
}

void TmainForm::RestoreFromTray()
{
    if (FRestoringFromTray)
        return;
    FRestoringFromTray = true;
    const auto clearFlag = qScopeGuard([this] { FRestoringFromTray = false; });
    showNormal();
    raise();
    activateWindow();
    repaint();
}

void TmainForm::miAutoCheckClick()
{
    WritePreference(PreferencesFile(FServices.ProgramFolder()), AutoCheckKey,
                    miAutoCheck->isChecked() ? 1 : 0);
    Timer1->stop();
    Timer1->setInterval(AutoCheckInterval);
    if (miAutoCheck->isChecked())
        Timer1->start();
}

void TmainForm::miCloseClick() { close(); }

// Closing in the middle of a transfer would leave partial files behind.
bool TmainForm::CloseQuery() const { return !FDownloading && !FFetch.Busy(); }

void TmainForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        FormResize();
}

void TmainForm::closeEvent(QCloseEvent *event)
{
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed();
}

} // namespace varnix
