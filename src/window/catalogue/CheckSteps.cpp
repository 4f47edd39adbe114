// Steps that the bot check and the catalogue check share.
#include "window/frmMain.h"
#include "catalogue/CheckPump.h"
#include "language/UiLanguages.h"
#include "transfer/PollPause.h"
#include "ui_frmMain.h"

namespace varnix {

bool TmainForm::FetchManifest(const QString &host, const QString &path, QString &text)
{
    if (FetchDocument(host, path, QString(), text) > 0)
        return true;
    ui->lblStatus->setText(Localize(QStringLiteral("Status: error while checking for updates")));
    return false;
}

void TmainForm::BeginCheck()
{
    ui->memFiles->clear();
    ui->ProgressBar1->setValue(0);
    ui->lblStatus->setText(Localize(QStringLiteral("Status: checking files")));
}

void TmainForm::EndCheck(bool updateAvailable)
{
    if (FCheckPosition >= 0)
        ui->ProgressBar1->setValue(FCheckPosition);
    FCheckPosition = -1;
    SetCommandsEnabled(true);
    ui->btnLoad->setEnabled(updateAvailable);
}

void TmainForm::StartCheckProgress(int entries)
{
    // A range of 0..0 would show a busy indicator instead of a bar.
    ui->ProgressBar1->setRange(0, qMax(1, entries - 1));
    ui->ProgressBar1->setValue(0);
    ProcessMessages();
}

void TmainForm::ShowCheckProgress(int index, TCheckPump &pump)
{
    // The bar repaints on the spot for each visible move, which would cost
    // a check of many small files more than reading them: it moves once per
    // frame, just before messages are processed, and when the check ends.
    FCheckPosition = index;
    if (pump.Due())
        ui->ProgressBar1->setValue(index);
    pump.Pump();
}

bool TmainForm::AddFileRow(const QString &listName, const QStringList &ignored)
{
    // The row is complete before it joins the list, so that setting its
    // mark is not taken for the user's click.
    auto *row = new QListWidgetItem(listName);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    const bool ticked = !ignored.contains(listName, Qt::CaseInsensitive);
    row->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    ui->memFiles->addItem(row);
    return ticked;
}

void TmainForm::ShowCheckOutcome(bool updateAvailable)
{
    ui->lblStatus->setText(Localize(updateAvailable ? QStringLiteral("Status: update is available")
                                                    : QStringLiteral("Status: update is not required")));
}

} // namespace varnix
