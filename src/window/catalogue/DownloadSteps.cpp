// Steps that the bot download and the catalogue download share.
#include "window/frmMain.h"
#include "language/UiLanguages.h"
#include "platform/FolderContainment.h"
#include "platform/TError.h"
#include "transfer/PollPause.h"
#include "ui_frmMain.h"

#include <QDir>
#include <QFileInfo>

namespace varnix {

void TmainForm::BeginDownload()
{
    DownloadJobs.clear();
    SetCommandsEnabled(false);
    ui->lblStatus->setText(Localize(QStringLiteral("Status: downloading files..")));
    ui->ProgressBar1->setRange(0, qMax(1, ui->memFiles->count() - 1));
    ui->ProgressBar1->setValue(0);
    ProcessMessages();
}

bool TmainForm::IsRowTicked(const QString &listName) const
{
    // The first row of that name decides, whatever later rows say.
    const auto rows = ui->memFiles->findItems(listName, Qt::MatchFixedString);
    return !rows.isEmpty() && rows.first()->checkState() == Qt::Checked;
}

void TmainForm::QueueFileDownload(const QString &host, const QString &url, const QString &localPath)
{
    if (!WritesStayInside(localPath, QDir::currentPath()))
        throw TError(QStringLiteral("The folder of \"%1\" leads outside the program folder; nothing was downloaded.")
                         .arg(QDir::toNativeSeparators(localPath)));
    // A folder that cannot be made fails the file's job in the batch, where
    // it is reported with the others.
    QDir().mkpath(QFileInfo(localPath).absolutePath());
    QueueDownload(host, url, localPath);
}

} // namespace varnix
