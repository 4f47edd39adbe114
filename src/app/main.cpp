#include "app/ProgramEntry.h"
#include "window/frmMain.h"
#include "platform/SingleInstance.h"

#include <QApplication>

using namespace varnix;

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    SingleInstance instance(InstanceLockName);
    const AppServices services = AppServices::ForThisProcess();
    if (AnotherCopyRuns(instance, *services.boxes, services.programFile))
        return 0;
    TmainForm form(services);
    // The update helper waits for this process to end before it replaces
    // the program file.
    if (form.HandedOver())
        return 0;
    QObject::connect(&form, &TmainForm::Closed, &application, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return application.exec();
}
