#pragma once
#include "platform/HttpGet.h"
#include "platform/ProcessStarter.h"
#include "platform/ServerHosts.h"
#include "transfer/TransferSettings.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class QSystemTrayIcon;
class QWidget;

namespace varnix {

// Everything the window reaches outside the process goes through these
// seams, so that tests can answer boxes, record opened addresses and
// started processes, and point the program at a folder and servers.

struct TMessageBoxRequest {
    QWidget *owner = nullptr; // none: centred on the screen
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class TMessageBoxes {
public:
    virtual ~TMessageBoxes() = default;
    virtual QMessageBox::StandardButton Show(const TMessageBoxRequest &request) = 0;
};

class TUrlOpener {
public:
    virtual ~TUrlOpener() = default;
    virtual void Open(const QString &address) = 0;
};

// The balloons of the tray icon. Show returns 0 when the balloon is on its
// way, otherwise why the desktop cannot show it.
class TTrayBalloons {
public:
    enum Failure { NoSystemTray = 1, NoBalloonSupport = 2 };
    virtual ~TTrayBalloons() = default;
    virtual int Show(QSystemTrayIcon &icon, const QString &title, const QString &text, int timeoutMs) = 0;
};

struct TAppServices {
    QString programFile; // the running program file; its folder is the program folder
    TServerHosts hosts;
    TMessageBoxes *boxes = nullptr;
    TUrlOpener *urls = nullptr;
    TProcessStarter *processes = nullptr;
    // Base64 Ed25519 key that self-update builds must be signed with; empty:
    // the published checksum alone vouches for them.
    QString updatePublicKey;
    TTrayBalloons *balloons = nullptr;
    // Every transfer's time-outs, and the pause before a download's first
    // retry; tests shorten them.
    THttpTimeouts timeouts = {};
    std::chrono::milliseconds firstRetryPause{1000};
    // The maker's key that every manifest must be signed with (minisign's
    // public key line); empty: manifests are read unsigned.
    QString manifestKey = {};

    QString ProgramFolder() const;
    // What every flow's transfers use: the time-outs and pause above, and
    // the rate limit of the preferences file.
    TTransferSettings TransferSettings() const;

    // The real services of this process.
    static TAppServices ForThisProcess();
};

} // namespace varnix
