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
class WidgetMessageBoxes final : public MessageBoxes {
public:
    QMessageBox::StandardButton Show(const MessageBoxRequest &request) override
    {
        QMessageBox box(request.icon, request.caption, request.text, request.buttons, request.owner);
        if (request.defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(request.defaultButton);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

class DesktopUrlOpener final : public UrlOpener {
public:
    void Open(const QString &address) override { QDesktopServices::openUrl(QUrl(address)); }
};

class DetachedProcessStarter final : public ProcessStarter {
public:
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

class SystemTrayBalloons final : public TrayBalloons {
public:
    int Show(QSystemTrayIcon &icon, const QString &title, const QString &text, int timeoutMs) override
    {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return NoSystemTray;
        if (!QSystemTrayIcon::supportsMessages())
            return NoBalloonSupport;
        icon.showMessage(title, text, QSystemTrayIcon::Information, timeoutMs);
        return 0;
    }
};
} // namespace

QString AppServices::ProgramFolder() const { return QFileInfo(programFile).absolutePath(); }

TTransferSettings AppServices::TransferSettings() const
{
    return {timeouts, firstRetryPause,
            ReadLanguagePreferences(PreferencesFile(ProgramFolder())).maxDownloadRate};
}

AppServices AppServices::ForThisProcess()
{
    static WidgetMessageBoxes boxes;
    static DesktopUrlOpener urls;
    static DetachedProcessStarter processes;
    static SystemTrayBalloons balloons;
    AppServices services{QApplication::applicationFilePath(),
                         ServerHosts::FromBuildAndEnvironment(),
                         &boxes,
                         &urls,
                         &processes,
                         QString::fromLatin1(build::UpdatePublicKey),
                         &balloons};
    services.manifestKey = BuiltInManifestKey();
    return services;
}

} // namespace varnix
