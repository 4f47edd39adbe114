// The product check against hashing the same files alone (all current, in
// the page cache), headless and through the window; the check of products
// whose files are missing and the download that looks up their ticks, to
// see that each grows linearly. Every run verifies its outcome before its
// time counts: a check that lists a row where none is due, or that never
// reached its files, fails the benchmark.
#include "BenchProduct.h"
#include "support/RecordingView.h"

#include "catalogue/CatalogueFlows.h"
#include "manifest/CatalogueManifest.h"
#include "manifest/ServerDocuments.h"
#include "settings/LocalSettingsUnit.h"
#include "support/ClosedPort.h"
#include "support/WindowControls.h"
#include "transfer/DocumentFetch.h"
#include "transfer/Flow.h"
#include "transfer/ServerText.h"
#include "verified/VerifiedFiles.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace varnix;
using namespace varnix::bench;
using varnix::test::TRecordingView;

namespace {
const QString En = QStringLiteral("en");
const QString Product = QStringLiteral("Bench");
constexpr qint64 SmallFile = 4096;

template <typename Work> double SecondsOf(Work &&work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Products are made once per size, before any clock starts, and kept for
// the whole run: 100,000 files take a while to write.
TBenchProduct &MadeProduct(int count, TBenchProduct::Files files, bool allButLastIgnored)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<TBenchProduct>> products;
    auto &product = products[{count, files == TBenchProduct::Files::Current}];
    if (!product)
        product = std::make_unique<TBenchProduct>(count, SmallFile, files, allButLastIgnored);
    return *product;
}

TBenchProduct &CurrentProduct(int count) { return MadeProduct(count, TBenchProduct::Files::Current, false); }

// Missing files, all but the last on the ignore list.
TBenchProduct &MissingProduct(int count) { return MadeProduct(count, TBenchProduct::Files::Missing, true); }

// The check as a command-line front end would run it: the flow on a view
// without a window.
class THeadlessCheck {
public:
    explicit THeadlessCheck(const TBenchProduct &product)
        : FProduct(product), FSettings(product.program.PathOf(QStringLiteral("Settings/updaterConfig.xml"))),
          // Every file read, as the hashing it is compared with reads them.
          FFlow{FView, FFetch, {product.Host(), test::ClosedHost()}, {}, true}
    {
    }

    // Seconds of the check alone.
    double Run()
    {
        FProduct.EnterFolder();
        FView.Start();
        FUpdate = CheckCatalogueProduct(
                      FFlow, [this]() -> TLocalSettings & { return FSettings; }, En, Product)
                      .UpdateAvailable();
        FEndNs = FView.clock.nsecsElapsed();
        return static_cast<double>(FEndNs) / 1e9;
    }

    // A product whose files are all current: the loop went over every
    // entry and listed nothing.
    const char *FaultWhenCurrent() const
    {
        if (!FView.messages.isEmpty())
            return "the check showed a message";
        if (FView.progressMaximum != qMax(1, FProduct.Count() - 1))
            return "the check did not reach the product's files";
        if (FUpdate || !FView.rows.isEmpty())
            return "the check listed a current file";
        return nullptr;
    }

    double SecondsBeforeLoop() const { return static_cast<double>(FView.loopStartNs) / 1e9; }
    double SecondsOfLoop() const { return static_cast<double>(FEndNs - FView.loopStartNs) / 1e9; }

private:
    const TBenchProduct &FProduct;
    TRecordingView FView;
    TDocumentFetch FFetch{FView};
    TLocalSettings FSettings;
    TFlow FFlow;
    bool FUpdate = false;
    qint64 FEndNs = 0;
};

// The main window on a product's program folder, shown, so that what the
// check repaints is counted.
class TWindow {
public:
    explicit TWindow(TBenchProduct &product)
        : FProduct(product), FForm(product.program.Services(product.Host(), test::ClosedHost()))
    {
        FForm.show();
        QApplication::processEvents();
    }

    // Forgets what earlier checks remembered, so that every file is read,
    // as the hashing it is compared with reads them.
    bool Check()
    {
        FProduct.EnterFolder();
        QFile::remove(TVerifiedFiles::FileIn(QDir::currentPath(), QStringLiteral("catalogue")));
        return FForm.Products().CheckCatalogueProduct(En, Product);
    }

    bool Download()
    {
        FProduct.EnterFolder();
        return FForm.Products().DownloadCatalogueProduct(En, Product);
    }

    const char *FaultOfCheck(bool update, int rows, int progressMaximum) const
    {
        if (!FProduct.program.boxes.shown.empty())
            return "the window showed a message box";
        if (Controls(FForm).ProgressBar1->maximum() != progressMaximum)
            return "the check did not reach the product's files";
        if (update != (rows > 0) || Controls(FForm).memFiles->count() != rows)
            return "the check listed the wrong rows";
        return nullptr;
    }

private:
    static test::TWindowControls Controls(const TmainForm &form) { return test::Controls(form); }

    TBenchProduct &FProduct;
    TmainForm FForm;
};

// A check timed in turns with hashing the same files (check first, then
// hashing first), so that both see the same machine; each repetition
// reports the ratio of the sums.
class TPairedRuns {
public:
    template <typename Check> double Run(const TBenchProduct &product, Check &&check)
    {
        double checkSeconds = 0;
        double hashSeconds = 0;
        const auto timeHash = [&] { hashSeconds = SecondsOf([&] { product.HashAll(); }); };
        if (FCheckFirst) {
            checkSeconds = check();
            timeHash();
        } else {
            timeHash();
            checkSeconds = check();
        }
        FCheckFirst = !FCheckFirst;
        FCheck += checkSeconds;
        FHash += hashSeconds;
        ++FRuns;
        return checkSeconds;
    }

    void Report(benchmark::State &state, int files) const
    {
        if (FRuns == 0)
            return;
        state.counters["hash_ms"] = FHash / FRuns * 1e3;
        state.counters["ratio"] = FCheck / FHash;
        state.counters["check_us_per_file"] = FCheck / FRuns / files * 1e6;
        state.counters["hash_us_per_file"] = FHash / FRuns / files * 1e6;
    }

private:
    bool FCheckFirst = true;
    double FCheck = 0;
    double FHash = 0;
    int FRuns = 0;
};

void CheckAgainstHashing(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    const TBenchProduct &product = CurrentProduct(files);
    THeadlessCheck check(product);
    TPairedRuns runs;
    double beforeLoop = 0;
    double loop = 0;
    for (auto _ : state) {
        state.SetIterationTime(runs.Run(product, [&] { return check.Run(); }));
        if (const char *fault = check.FaultWhenCurrent()) {
            state.SkipWithError(fault);
            return;
        }
        beforeLoop += check.SecondsBeforeLoop();
        loop += check.SecondsOfLoop();
    }
    runs.Report(state, files);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["before_loop_ms"] = beforeLoop / iterations * 1e3;
    state.counters["loop_us_per_file"] = loop / iterations / files * 1e6;
}

void WindowCheckAgainstHashing(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    TBenchProduct &product = CurrentProduct(files);
    TWindow window(product);
    TPairedRuns runs;
    for (auto _ : state) {
        bool update = true;
        state.SetIterationTime(
            runs.Run(product, [&] { return SecondsOf([&] { update = window.Check(); }); }));
        if (const char *fault = window.FaultOfCheck(update, 0, qMax(1, files - 1))) {
            state.SkipWithError(fault);
            return;
        }
    }
    runs.Report(state, files);
}

// The manifest fetch alone, from the loopback host into a decoded text.
void FetchManifest(benchmark::State &state)
{
    const TBenchProduct &product = CurrentProduct(static_cast<int>(state.range(0)));
    TRecordingView view;
    TDocumentFetch fetch(view);
    QByteArray bytes;
    for (auto _ : state) {
        if (!fetch.FetchManifest(product.Host(), CatalogueManifestPath, bytes) ||
            DecodeServerText(bytes).size() != product.Manifest().size()) {
            state.SkipWithError("the manifest did not arrive whole");
            return;
        }
    }
}

// The manifest's read alone: parsed and read into entries.
void ParseManifest(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    const QString text = QString::fromUtf8(CurrentProduct(files).Manifest());
    for (auto _ : state) {
        const TCatalogueManifest manifest = ReadCatalogueManifest(text);
        const auto products = ApplicableProducts(manifest, En, Product);
        if (products.size() != 1 || products.front()->files.size() != static_cast<std::size_t>(files)) {
            state.SkipWithError("the manifest lost entries");
            return;
        }
    }
}

// Every file is missing and all but the last are on the ignore list: one
// ticked row among unticked ones.
void ListMissingFiles(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    TBenchProduct &product = MissingProduct(files);
    TWindow window(product);
    for (auto _ : state) {
        bool update = false;
        state.SetIterationTime(SecondsOf([&] { update = window.Check(); }));
        if (const char *fault = window.FaultOfCheck(update, files, qMax(1, files - 1))) {
            state.SkipWithError(fault);
            return;
        }
    }
}

// The download after that check: it reads every row's tick for every
// manifest entry and fetches the one ticked file.
void DownloadTickedRows(benchmark::State &state)
{
    const int files = static_cast<int>(state.range(0));
    TBenchProduct &product = MissingProduct(files);
    TWindow window(product);
    for (auto _ : state) {
        QFile::remove(product.LastFile());
        const bool listed = window.Check();
        bool downloaded = false;
        state.SetIterationTime(SecondsOf([&] { downloaded = window.Download(); }));
        if (!listed || !downloaded || !product.OnlyLastFileFetched()) {
            state.SkipWithError("the download did not fetch exactly the ticked file");
            return;
        }
    }
}
} // namespace

BENCHMARK(CheckAgainstHashing)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->MinTime(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WindowCheckAgainstHashing)->Arg(10000)->UseManualTime()->MinTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FetchManifest)->Arg(10000)->Arg(100000)->MinTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseManifest)->Arg(10000)->Arg(100000)->MinTime(0.5)->Unit(benchmark::kMillisecond);
BENCHMARK(ListMissingFiles)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->MinTime(0.5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(DownloadTickedRows)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->MinTime(0.5)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
