/*
 * Connects the window's service interfaces to the desktop through Qt: message boxes, opened
 * addresses, detached processes and tray balloons. ForThisProcess creates one object of each kind
 * and hands out a TAppServices that points to them. The program file in that struct also
 * determines the program folder, where the transfer settings look for the preferences.
 */
#include "AppServices.h"

#include "BuildSettings.h"
#include "language/LanguagePreferences.h"
#include "manifest/ManifestTrust.h"
#include "platform/CommandLine.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace varnix {

namespace {
class TWidgetMessageBoxes final : public TMessageBoxes {
public:
    QMessageBox::StandardButton Show(const TMessageBoxRequest &request) override
    {
        QMessageBox box(request.icon, request.caption, request.text, request.buttons, request.owner);
        if (request.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(request.defaultButton);
        // exec runs an event loop of its own until the box is answered, so other events of the
        // program are still handled meanwhile.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

class TDesktopUrlOpener final : public TUrlOpener {
public:
    void Open(const QString &address) override { QDesktopServices::openUrl(QUrl(address)); }
};

class TDetachedProcessStarter final : public TProcessStarter {
public:
    // `error` is written only when the start fails; on success it keeps what the caller had in it.
    bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                       QString &error) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingFolder);
#ifdef Q_OS_WIN
        // The started program reads exactly this line, and gets no console.
        const QString line = WindowsCommandLine(program, arguments);
        process.setCreateProcessArgumentsModifier([line](QProcess::CreateProcessArguments *create) {
            create->arguments = line;
            create->flags |= CREATE_NO_WINDOW;
        });
#endif
        if (process.startDetached())
            return true;
        error = process.errorString();
        return false;
    }
};

class TSystemTrayBalloons final : public TTrayBalloons {
public:
    int Show(QSystemTrayIcon &icon, const QString &title, const QString &text, int timeoutMs) override
    {
        // The tray is asked about first, so a desktop with neither tray nor messages reports
        // NoSystemTray.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return NoSystemTray;
        if (!QSystemTrayIcon::supportsMessages())
            return NoBalloonSupport;
        icon.showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
        return 0;
    }
};
} // namespace

QString TAppServices::ProgramFolder() const { return QFileInfo(programFile).absolutePath(); }

// The preferences are asked for on each call and the rate is not kept here, so a flow should fetch
// its settings when it starts.
TTransferSettings TAppServices::TransferSettings() const
{
    return {timeouts, firstRetryPause,
            ReadLanguagePreferences(PreferencesFile(ProgramFolder())).maxDownloadRate};
}

TAppServices TAppServices::ForThisProcess()
{
    // Static, because TAppServices holds plain pointers: the four objects live until the program
    // ends, and every copy of the struct shares them.
    static TWidgetMessageBoxes boxes;
    static TDesktopUrlOpener urls;
    static TDetachedProcessStarter processes;
    static TSystemTrayBalloons balloons;
    // The values are matched to the fields by position, so their order must follow the struct's
    // declaration. The time-outs and the retry pause keep their defaults; the manifest key is
    // declared after them and is therefore set separately. The QApplication must already exist,
    // since it supplies the file path.
    TAppServices services{QApplication::applicationFilePath(),
                          TServerHosts::FromBuildAndEnvironment(),
                          &boxes,
                          &urls,
                          &processes,
                          QString::fromLatin1(build::UpdatePublicKey),
                          &balloons};
    services.manifestKey = BuiltInManifestKey();
    return services;
}

} // namespace varnix
