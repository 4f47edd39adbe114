#include "ProgramEntry.h"

#include "platform/SingleInstance.h"
#include "window/AppServices.h"

#include <QFileInfo>

namespace varnix {

const QString InstanceLockName = QStringLiteral("{6B0E8D52-3C1F-4A7B-9E25-7D41C0A9F3B8}");

bool AnotherCopyRuns(SingleInstance &instance, MessageBoxes &boxes, const QString &programFile)
{
    if (instance.Acquire())
        return false;
    boxes.Show({nullptr, QStringLiteral("Varnix Updater"),
                QStringLiteral("Program ") + QFileInfo(programFile).fileName() +
                    QStringLiteral(" is already running!\nWait until it will load or close it in the tray.."),
                QMessageBox::Warning});
    return true;
}

} // namespace varnix
