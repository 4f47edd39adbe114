#pragma once
#include "window/CommandGuard.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <optional>

class QIcon;
class QWidget;

namespace varnix {

struct TAppServices;

// The bot check the tray runs, by the timer or from its menu.
class TTrayCheck {
public:
    virtual ~TTrayCheck() = default;
    // Something runs that a check must not interrupt: a download, a fetch,
    // or a check (which keeps the selector disabled).
    virtual bool Busy() const = 0;
    // Selects the bot and checks it; none when the bot is not offered.
    virtual std::optional<bool> CheckBot() = 0;
    // What the status line says.
    virtual QString Status() const = 0;
};

// The window's life in the tray: the icon and its menu, notices in
// balloons, minimizing to the tray and back, and the bot check every five
// minutes while "Auto check" is on.
class TTrayResidence : public QObject {
public:
    static constexpr int AutoCheckInterval = 300000;

    TTrayResidence(QWidget &window, const TAppServices &services, TCommandGuard guard, TTrayCheck &check);

    void ShowTrayIcon(const QIcon &icon);
    // Shows `text` as a tray balloon 300 ms later; a later notice within
    // the delay replaces it.
    void StartTrayNotice(const QString &text);
    // Minimizing, by any route, sends the window to the tray.
    void WindowStateChanged();
    void RestoreFromTray();

    // "Auto check" as the preferences file says, and the timer started when
    // it is on: the last step of the start.
    void SetAutoCheck(bool on);
    void StartAutoCheck();
    // The periodic check waits while a batch runs and goes on afterwards.
    void PauseForBatch(bool batchRuns);
    void SetCheckEnabled(bool enabled);
    void ApplyLanguage();

    QSystemTrayIcon *TrayIcon1;
    QMenu *PopupMenu1;
    QAction *miShow;
    QAction *miCheckForUpdates;
    QAction *miAutoCheck;
    QAction *N2;
    QAction *miClose;
    QTimer *Timer1;

private:
    void Connect();
    void ShowTrayNotice();
    void NotifyRunningInTray();
    void miAutoCheckClick();
    void Timer1Timer();
    void miCheckForUpdatesClick();
    // The bot check of the timer and the tray menu; none when it could not
    // run.
    std::optional<bool> RunTrayCheck();

    QWidget &FWindow;
    const TAppServices &FServices;
    const TCommandGuard FGuard;
    TTrayCheck &FCheck;
    QTimer *FNoticeTimer = nullptr;
    QString FNoticeText;
    bool FRestoringFromTray = false;
    // Whether the periodic timer ran when the running batch started.
    bool FTimerWasEnabled = false;
};

} // namespace varnix
