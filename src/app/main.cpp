#include "app/frmMain.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

using namespace varnix;

namespace {
// Fixed for the product: one running copy per user.
const QString InstanceLockName = QStringLiteral("{6B0E8D52-3C1F-4A7B-9E25-7D41C0A9F3B8}");
} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    SingleInstance instance(InstanceLockName);
    if (!instance.Acquire()) {
        const QString program = QFileInfo(QApplication::applicationFilePath()).fileName();
        QMessageBox::warning(nullptr, QStringLiteral("Varnix Updater"),
                             QStringLiteral("Program ") + program + QStringLiteral(" is already running!\n") +
                                 QStringLiteral("Wait until it will load or close it in the tray.."));
        return 0;
    }
    TmainForm form(AppServices::ForThisProcess());
    QObject::connect(&form, &TmainForm::Closed, &application, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return application.exec();
}
