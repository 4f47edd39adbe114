/*
 * Passes what the check and download flows report on to the window's controls. Most calls go
 * straight to one widget, but a batch also keeps state here: SetDownloading(true) opens an empty
 * set of progress texts, SetRowProgress fills it, FileProgress reads it and ClearRowProgress ends
 * it. Message boxes and questions go through the services, so that they can be replaced.
 */
#include "window/WindowFlowView.h"

#include "transfer/PollPause.h"
#include "ui_frmMain.h"
#include "window/AppServices.h"
#include "window/tray/TrayResidence.h"

#include <QScrollBar>

namespace varnix {

// Window, controls, services and tray are kept as references and must outlive the view.
// `rowsCleared` is called without a test, so it must not be empty.
TWindowFlowView::TWindowFlowView(QWidget &window, Ui::TmainForm &controls, const TAppServices &services,
                                 TTrayResidence &tray, std::function<void()> rowsCleared)
    : FWindow(window), ui(controls), FServices(services), FTray(tray), FRowsCleared(std::move(rowsCleared))
{
}

void TWindowFlowView::SetCommandsEnabled(bool flag)
{
    FTray.SetCheckEnabled(flag);
    ui.memFiles->setEnabled(flag);
    ui.btnCheck->setEnabled(flag);
    // SetDownloadEnabled sets this button too, so the later of the two calls decides its state.
    ui.btnLoad->setEnabled(flag);
    ui.cbSelectProduct->setEnabled(flag);
    ui.btnLanguage->setEnabled(flag);
}

void TWindowFlowView::SetDownloadEnabled(bool enabled) { ui.btnLoad->setEnabled(enabled); }

void TWindowFlowView::SetDownloading(bool downloading)
{
    // The periodic check waits while a batch runs and goes on afterwards.
    FDownloading = downloading;
    // A new batch starts without the texts of the last one. The end of a batch leaves them in
    // place until ClearRowProgress.
    if (downloading)
        FFileProgress.emplace();
    FTray.PauseForBatch(downloading);
}

void TWindowFlowView::ShowStatus(const QString &text) { ui.lblStatus->setText(text); }

// With a maximum of 0 Qt shows a busy bar instead of a share done.
void TWindowFlowView::SetProgressRange(int maximum) { ui.ProgressBar1->setRange(0, maximum); }

void TWindowFlowView::SetProgress(int position) { ui.ProgressBar1->setValue(position); }

void TWindowFlowView::ShowProgressBar() { ui.ProgressBar1->setVisible(true); }

void TWindowFlowView::SetTotalRange(int maximum) { ui.ProgressBarTotal->setMaximum(maximum); }

void TWindowFlowView::SetTotalProgress(int position) { ui.ProgressBarTotal->setValue(position); }

void TWindowFlowView::AdvanceTotalProgress(int amount)
{
    // QProgressBar ignores a value outside its range: at 95 of 100, an advance of 10 leaves it at
    // 95.
    ui.ProgressBarTotal->setValue(ui.ProgressBarTotal->value() + amount);
}

void TWindowFlowView::ClearRows()
{
    // Called while the rows are still in the list; they go only afterwards.
    FRowsCleared();
    ui.memFiles->clear();
}

void TWindowFlowView::AddRow(const QString &listName, bool ticked)
{
    // The row is complete before it joins the list, so that setting its
    // mark is not taken for the user's click.
    auto *row = new QListWidgetItem(listName);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    // The list widget owns the row from here on.
    ui.memFiles->addItem(row);
}

void TWindowFlowView::RemoveRow(const QString &listName)
{
    // The search stops at the first row of that name: a batch finishes its
    // files about in the list's order, so this stays short for long lists.
    const QAbstractItemModel &rows = *ui.memFiles->model();
    // MatchFixedString compares the whole text without regard to case, so "Data.bin" also finds
    // "data.bin".
    const QModelIndexList found =
        rows.match(rows.index(0, 0), Qt::DisplayRole, listName, 1, Qt::MatchFixedString);
    // Deleting a QListWidgetItem also takes it out of its list.
    if (!found.isEmpty())
        delete ui.memFiles->item(found.first().row());
}

std::optional<QString> TWindowFlowView::FileProgress(const QString &name) const
{
    return FFileProgress ? FFileProgress->Value(name) : std::nullopt;
}

void TWindowFlowView::SetRowProgress(const QString &listName, const QString &text)
{
    // A text that arrives when no set is open is dropped.
    if (FFileProgress)
        FFileProgress->Set(listName, text);
}

void TWindowFlowView::ClearRowProgress()
{
    // The texts go before the repaint is requested, so that the rows are drawn without them.
    FFileProgress.reset();
    RepaintRows();
}

// The rows are painted on the viewport, not on the list widget itself. update() only schedules the
// painting, so several calls in a row can end in one repaint.
void TWindowFlowView::RepaintRows() { ui.memFiles->viewport()->update(); }

// The bars and the row texts already show a batch's progress, and the
// failure box its failed files.
void TWindowFlowView::ShowBatchBytes(qint64, qint64) {}

void TWindowFlowView::ShowFileEnded(const TDownloadJob &, qint64, const QString &) {}

void TWindowFlowView::ClearProducts() { ui.cbSelectProduct->clear(); }

// The tag travels as the item's user data, apart from the visible name.
void TWindowFlowView::AddProduct(const QString &name, int tag) { ui.cbSelectProduct->addItem(name, tag); }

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

void TWindowFlowView::ShowMessage(const TFlowMessage &message)
{
    // The fields left out keep the request's defaults: an OK button and no chosen default button.
    FServices.boxes->Show(
        {message.overWindow ? &FWindow : nullptr, message.caption, message.text, BoxIcon(message.icon)});
}

bool TWindowFlowView::Ask(const TFlowMessage &question)
{
    // Any answer other than Yes counts as no.
    return FServices.boxes->Show({question.overWindow ? &FWindow : nullptr, question.caption, question.text,
                                  BoxIcon(question.icon), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No}) == QMessageBox::Yes;
}

void TWindowFlowView::HandleMessages() { ProcessMessages(); }

} // namespace varnix
