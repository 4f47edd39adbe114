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

QHash<QString, bool> TRecordingView::RowTicks() const
{
    QHash<QString, bool> byName;
    for (qsizetype row = 0; row < rows.size(); ++row)
        if (const QString key = rows[row].toCaseFolded(); !byName.contains(key))
            byName.insert(key, ticks[static_cast<std::size_t>(row)]);
    return byName;
}

void TRecordingView::RemoveRow(const QString &listName)
{
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row].compare(listName, Qt::CaseInsensitive) == 0) {
            ticked -= ticks[static_cast<std::size_t>(row)] ? 1 : 0;
            rows.removeAt(row);
            ticks.erase(ticks.begin() + row);
            return;
        }
    }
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

} // namespace varnix::test
