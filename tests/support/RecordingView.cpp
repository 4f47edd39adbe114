/*
 * Keeps the rows a flow reports, with ticks parallel to rows and ticked counting its true entries,
 * so the three must change together.
 */
#include "RecordingView.h"

#include "transfer/PollPause.h"

namespace varnix::test {

void TRecordingView::ClearRows()
{
    rows.clear();
    ticks.clear();
    ticked = 0;
}

void TRecordingView::AddRow(const QString &listName, bool isTicked)
{
    rows << listName;
    ticks.push_back(isTicked);
    ticked += isTicked ? 1 : 0;
}

void TRecordingView::RemoveRow(const QString &listName)
{
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row].compare(listName, Qt::CaseInsensitive) == 0) {
            // Must come before the erase, while ticks still holds this row's entry.
            ticked -= ticks[static_cast<std::size_t>(row)] ? 1 : 0;
            rows.removeAt(row);
            ticks.erase(ticks.begin() + row);
            return;
        }
    }
}

void TRecordingView::HandleMessages() { ProcessMessages(); }

void TRecordingView::Start()
{
    messages.clear();
    // Staying at -1 afterwards means that the check never reached its loop.
    progressMaximum = -1;
    loopStartNs = -1;
    clock.start();
}

} // namespace varnix::test
