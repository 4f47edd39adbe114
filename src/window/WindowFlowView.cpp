// How the flows reach the window's controls.
#include "transfer/PollPause.h"
#include "ui_frmMain.h"
#include "window/frmMain.h"

#include <QScrollBar>

namespace varnix {

void TmainForm::SetCommandsEnabled(bool flag)
{
    miCheckForUpdates->setEnabled(flag);
    ui->memFiles->setEnabled(flag);
    ui->btnCheck->setEnabled(flag);
    ui->btnLoad->setEnabled(flag);
    ui->cbSelectProduct->setEnabled(flag);
    ui->btnLanguage->setEnabled(flag);
}

void TmainForm::SetDownloadEnabled(bool enabled) { ui->btnLoad->setEnabled(enabled); }

void TmainForm::SetDownloading(bool downloading)
{
    // The periodic check waits while a batch runs and goes on afterwards.
    FDownloading = downloading;
    if (downloading) {
        FFileProgress.emplace();
        FTimerWasEnabled = Timer1->isActive();
        Timer1->stop();
    } else if (FTimerWasEnabled && miAutoCheck->isChecked()) {
        Timer1->start();
    }
}

void TmainForm::ShowStatus(const QString &text) { ui->lblStatus->setText(text); }

void TmainForm::SetProgressRange(int maximum) { ui->ProgressBar1->setRange(0, maximum); }

void TmainForm::SetProgress(int position) { ui->ProgressBar1->setValue(position); }

void TmainForm::ShowProgressBar() { ui->ProgressBar1->setVisible(true); }

void TmainForm::SetTotalRange(int maximum) { ui->ProgressBarTotal->setMaximum(maximum); }

void TmainForm::SetTotalProgress(int position) { ui->ProgressBarTotal->setValue(position); }

void TmainForm::AdvanceTotalProgress(int amount)
{
    ui->ProgressBarTotal->setValue(ui->ProgressBarTotal->value() + amount);
}

void TmainForm::ClearRows()
{
    // What the list showed is no longer the result of a check.
    FChecked = {};
    ui->memFiles->clear();
}

void TmainForm::AddRow(const QString &listName, bool ticked)
{
    // The row is complete before it joins the list, so that setting its
    // mark is not taken for the user's click.
    auto *row = new QListWidgetItem(listName);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    ui->memFiles->addItem(row);
}

void TmainForm::RemoveRow(const QString &listName)
{
    // The search stops at the first row of that name: a batch finishes its
    // files about in the list's order, so this stays short for long lists.
    const QAbstractItemModel &rows = *ui->memFiles->model();
    const QModelIndexList found =
        rows.match(rows.index(0, 0), Qt::DisplayRole, listName, 1, Qt::MatchFixedString);
    if (!found.isEmpty())
        delete ui->memFiles->item(found.first().row());
}

void TmainForm::SetRowProgress(const QString &listName, const QString &text)
{
    if (FFileProgress)
        FFileProgress->Set(listName, text);
}

void TmainForm::ClearRowProgress()
{
    FFileProgress.reset();
    RepaintRows();
}

void TmainForm::RepaintRows() { ui->memFiles->viewport()->update(); }

// The bars and the row texts already show a batch's progress, and the
// failure box its failed files.
void TmainForm::ShowBatchBytes(qint64, qint64) {}

void TmainForm::ShowFileEnded(const TDownloadJob &, qint64, const QString &) {}

void TmainForm::ClearProducts() { ui->cbSelectProduct->clear(); }

void TmainForm::AddProduct(const QString &name, int tag) { ui->cbSelectProduct->addItem(name, tag); }

namespace {
QMessageBox::Icon BoxIcon(TFlowMessage::Icon icon)
{
    switch (icon) {
    case TFlowMessage::Information: return QMessageBox::Information;
    case TFlowMessage::Warning: return QMessageBox::Warning;
    case TFlowMessage::Critical: return QMessageBox::Critical;
    case TFlowMessage::NoIcon: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void TmainForm::ShowMessage(const TFlowMessage &message)
{
    FServices.boxes->Show(
        {message.overWindow ? this : nullptr, message.caption, message.text, BoxIcon(message.icon)});
}

bool TmainForm::Ask(const TFlowMessage &question)
{
    return FServices.boxes->Show({question.overWindow ? this : nullptr, question.caption, question.text,
                                  BoxIcon(question.icon), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No}) == QMessageBox::Yes;
}

void TmainForm::HandleMessages() { ProcessMessages(); }

// A batch runs to its end: the window closes only when no transfer runs.
bool TmainForm::StopRequested() const { return false; }

} // namespace varnix
