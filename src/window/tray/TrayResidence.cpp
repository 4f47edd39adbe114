/*
 * Keeps the window reachable through a tray icon: minimizing hides it and posts a notice, and a
 * click on the icon, the balloon or "Show" brings it back. Menu actions, icon clicks and the check
 * timer run their work through FGuard. RestoreFromTray and WindowStateChanged share
 * FRestoringFromTray, so a state change during a restore does not hide the window again.
 */
#include "window/tray/TrayResidence.h"

#include "language/UiLanguages.h"
#include "window/AppServices.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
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

TTrayResidence::TTrayResidence(QWidget &window, const TAppServices &services, TCommandGuard guard,
                               TTrayCheck &check)
    : FWindow(window), FServices(services), FGuard(std::move(guard)), FCheck(check)
{
    // The menu, icon and timers of the constructor are children of the window, which deletes them.
    // Captions stay English until ApplyLanguage runs.
    PopupMenu1 = new QMenu(&window);
    miShow = PopupMenu1->addAction(QStringLiteral("Show"));
    miCheckForUpdates = PopupMenu1->addAction(QStringLiteral("Check for updates"));
    miAutoCheck = PopupMenu1->addAction(QStringLiteral("Auto check"));
    miAutoCheck->setCheckable(true);
    miAutoCheck->setChecked(true);
    N2 = PopupMenu1->addSeparator();
    miClose = PopupMenu1->addAction(QStringLiteral("Close"));
    TrayIcon1 = new QSystemTrayIcon(&window);
    TrayIcon1->setContextMenu(PopupMenu1);
    Timer1 = new QTimer(&window);
    Timer1->setInterval(AutoCheckInterval);
    Connect();
}

void TTrayResidence::Connect()
{
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as the right click that opens the context menu, do not restore the
        // window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            FGuard([this] { RestoreFromTray(); });
    });
    connect(TrayIcon1, &QSystemTrayIcon::messageClicked, this,
            [this] { FGuard([this] { RestoreFromTray(); }); });
    connect(miShow, &QAction::triggered, this, [this] { FGuard([this] { RestoreFromTray(); }); });
    // Listens to triggered, not toggled: a setChecked from code, as in SetAutoCheck, does not emit
    // it and so does not write the preference back.
    connect(miAutoCheck, &QAction::triggered, this, [this] { FGuard([this] { miAutoCheckClick(); }); });
    connect(miClose, &QAction::triggered, this, [this] { FGuard([this] { FWindow.close(); }); });
    connect(miCheckForUpdates, &QAction::triggered, this,
            [this] { FGuard([this] { miCheckForUpdatesClick(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { FGuard([this] { Timer1Timer(); }); });
}

void TTrayResidence::ShowTrayIcon(const QIcon &icon)
{
    // The picture goes in first, as Qt warns when a tray icon is made visible without one.
    TrayIcon1->setIcon(icon);
    TrayIcon1->setVisible(true);
    TrayIcon1->setToolTip(ApplicationTitle);
}

void TTrayResidence::StartTrayNotice(const QString &text)
{
    FNoticeText = text;
    if (!FNoticeTimer) {
        FNoticeTimer = new QTimer(this);
        FNoticeTimer->setInterval(NoticeDelayMs);
        connect(FNoticeTimer, &QTimer::timeout, this, [this] { ShowTrayNotice(); });
    }
    // Restarts the delay: a notice at 0 ms followed by another at 200 ms gives one balloon, with
    // the second text, at 500 ms.
    FNoticeTimer->stop();
    FNoticeTimer->start();
}

void TTrayResidence::ShowTrayNotice()
{
    // The timer repeats by default; without this stop the same balloon would return every 300 ms.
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

void TTrayResidence::NotifyRunningInTray()
{
    StartTrayNotice(Localize(QStringLiteral(
        "The updater is running in the system tray. Click this notification or the tray icon to open it.")));
}

void TTrayResidence::WindowStateChanged()
{
    // Acts on the minimized state alone, and not while a restore is changing that state.
    if (FRestoringFromTray || !FWindow.isMinimized())
        return;
    FWindow.hide();
    TrayIcon1->setVisible(true);
    NotifyRunningInTray();
}

void TTrayResidence::RestoreFromTray()
{
    if (FRestoringFromTray)
        return;
    FRestoringFromTray = true;
    // Clears the flag on the way out even if a call below throws; left set, it would block later
    // restores and minimizing to the tray.
    const auto clearFlag = qScopeGuard([this] { FRestoringFromTray = false; });
    FWindow.showNormal();
    FWindow.raise();
    FWindow.activateWindow();
    // Paints at once instead of waiting for the event loop.
    FWindow.repaint();
}

void TTrayResidence::SetCheckEnabled(bool enabled) { miCheckForUpdates->setEnabled(enabled); }

void TTrayResidence::ApplyLanguage()
{
    miShow->setText(Localize(QStringLiteral("Show")));
    miCheckForUpdates->setText(Localize(QStringLiteral("Check for updates")));
    miAutoCheck->setText(Localize(QStringLiteral("Auto check")));
    miClose->setText(Localize(QStringLiteral("Close")));
}

} // namespace varnix
