#include "RecordingView.h"

#include "transfer/PollPause.h"

namespace varnix::bench {

void TRecordingView::ClearRows()
{
    rows.clear();
    ticked = 0;
}

void TRecordingView::AddRow(const QString &listName, bool isTicked)
{
    rows << listName;
    ticked += isTicked ? 1 : 0;
}

bool TRecordingView::Ask(const TFlowMessage &question)
{
    messages << question.text;
    return false;
}

void TRecordingView::HandleMessages() { ProcessMessages(); }

void TRecordingView::Start()
{
    messages.clear();
    progressMaximum = -1;
    loopStartNs = -1;
    clock.start();
}

} // namespace varnix::bench
