#pragma once
#include "transfer/FlowView.h"

#include <QElapsedTimer>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace varnix::test {

// A flow view without a window: it keeps what a flow reports, so that the
// flows are tested, and a check is timed, without one. It notes when a
// check's loop over the files starts, so that the work before it (manifest
// fetch, parse, ignore list) is timed apart from the loop.
class TRecordingView final : public TFlowView {
public:
    void SetCommandsEnabled(bool) override {}
    void SetDownloadEnabled(bool enabled) override { downloadEnabled = enabled; }
    void SetDownloading(bool) override {}
    void ShowStatus(const QString &text) override { status = text; }
    // A check sets the bar's range once, when its loop over the files starts.
    void SetProgressRange(int maximum) override
    {
        progressMaximum = maximum;
        loopStartNs = clock.nsecsElapsed();
    }
    void SetProgress(int) override {}
    void ShowProgressBar() override {}
    void SetTotalRange(int) override {}
    void SetTotalProgress(int) override {}
    void AdvanceTotalProgress(int) override {}
    void ClearRows() override;
    void AddRow(const QString &listName, bool ticked) override;
    void RemoveRow(const QString &listName) override;
    void SetRowProgress(const QString &, const QString &) override {}
    void ClearRowProgress() override {}
    void RepaintRows() override {}
    void ShowBatchBytes(qint64, qint64) override {}
    void ShowFileEnded(const TDownloadJob &, qint64, const QString &) override {}
    void ShowFileSources(const QString &listName, const TByteSources &sources) override
    {
        fileSources[listName] = sources;
    }
    void ClearProducts() override { products.clear(); }
    void AddProduct(const QString &name, int tag) override { products.emplace_back(name, tag); }
    void ShowNews(const QString &text) override { news = text; }
    void ShowMessage(const TFlowMessage &message) override { messages << message.text; }
    // As the window does: the document fetch waits in the message loop.
    void HandleMessages() override;

    // Restarts the clock; call it just before the check.
    void Start();

    QString status;
    QStringList rows;
    std::vector<bool> ticks; // one per row
    int ticked = 0;
    bool downloadEnabled = false;
    std::vector<std::pair<QString, int>> products; // name, tag
    QString news;
    QStringList messages;
    std::map<QString, TByteSources> fileSources; // by file name
    QElapsedTimer clock;
    int progressMaximum = -1;
    qint64 loopStartNs = -1;
};

} // namespace varnix::test
