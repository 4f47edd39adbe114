/*
 * Puts a news text into the memo as HTML and leaves it scrolled to the top, with repainting held
 * back until both are done.
 */
#include "BuildSettings.h"
#include "bot/News.h"
#include "ui_frmMain.h"
#include "window/WindowFlowView.h"

#include <QScrollBar>
#include <QTextCursor>

namespace varnix {

void TWindowFlowView::ShowNews(const QString &text)
{
    ui.memInfo->setUpdatesEnabled(false);
    ui.memInfo->setHtml(NewsPanelHtml(text, QString::fromUtf8(build::Website)));
    ui.memInfo->moveCursor(QTextCursor::Start);
    ui.memInfo->verticalScrollBar()->setValue(ui.memInfo->verticalScrollBar()->minimum());
    ui.memInfo->setUpdatesEnabled(true);
}

} // namespace varnix
