/*
 * Runs the updater under its single-copy rule: it tries the lock first, warns and ends when that
 * fails, and otherwise shows the main window and stays in the event loop until the window reports
 * that it closed.
 */
#include "ProgramEntry.h"

#include "platform/SingleInstance.h"
#include "window/AppServices.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QFileInfo>

namespace varnix {

const QString InstanceLockName = QStringLiteral("{6B0E8D52-3C1F-4A7B-9E25-7D41C0A9F3B8}");

bool AnotherCopyRuns(TSingleInstance &instance, TMessageBoxes &boxes, const QString &programFile)
{
    if (instance.Acquire())
        return false;
    boxes.Show({nullptr, QStringLiteral("Varnix Updater"),
                QStringLiteral("Program ") + QFileInfo(programFile).fileName() +
                    QStringLiteral(" is already running!\nWait until it will load or close it in the tray.."),
                QMessageBox::Warning});
    return true;
}

int RunUpdater(QApplication &application)
{
    // Declared first and so destroyed last, after the form and the services.
    TSingleInstance instance(InstanceLockName);
    const TAppServices services = TAppServices::ForThisProcess();
    if (AnotherCopyRuns(instance, *services.boxes, services.programFile))
        return 0;
    TmainForm form(services, TmainForm::ServerRequests::AfterFirstPaint);
    // Queued, so quit runs from the event loop once the code that emitted Closed has returned.
    QObject::connect(&form, &TmainForm::Closed, &application, &QApplication::quit, Qt::QueuedConnection);
    form.show();
    return application.exec();
}

} // namespace varnix
