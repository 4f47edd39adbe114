/*
 * Backs the message box, url and process interfaces with Qt and bundles them with the program's
 * path and the server hosts. The bundle holds pointers, so its copies share the same three service
 * objects.
 */
#include "AppServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace varnix {

namespace {
class WidgetMessageBoxes final : public MessageBoxes {
public:
    QMessageBox::StandardButton Show(const MessageBoxRequest &request) override
    {
        QMessageBox box(request.icon, request.caption, request.text, request.buttons, request.owner);
        // NoButton leaves the choice of default to Qt.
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
        if (process.startDetached())
            return true;
        // Written on failure only; after a successful start the caller's `error` keeps its old
        // value.
        error = process.errorString();
        return false;
    }
};
} // namespace

QString AppServices::ProgramFolder() const { return QFileInfo(programFile).absolutePath(); }

// The QApplication object must exist first, as applicationFilePath depends on it.
AppServices AppServices::ForThisProcess()
{
    // Statics outlive the returned value, which keeps its pointers valid until the process exits.
    static WidgetMessageBoxes boxes;
    static DesktopUrlOpener urls;
    static DetachedProcessStarter processes;
    return {QApplication::applicationFilePath(), ServerHosts::FromBuildAndEnvironment(), &boxes, &urls, &processes};
}

} // namespace varnix
