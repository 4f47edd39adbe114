// The product check against hashing alone: a product of many small files
// and a product of one large file, all in the page cache, and the check of
// products whose files are all missing, to see the file list grow linearly.
#include "window/frmMain.h"
#include "catalogue/Utils.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <memory>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString En = QStringLiteral("en");
const QString Product = QStringLiteral("Bench");

// A program folder with a product's files, its manifest on a loopback
// catalogue host, and the window on them.
class CheckedProduct {
public:
    // `present`: the files exist and are current; otherwise all are missing.
    CheckedProduct(int files, qint64 fileSize, bool present)
    {
        QByteArray manifest = "<C><Products><P language=\"en\" name=\"Bench\" info=\"i\">";
        QByteArray content(fileSize, '\0');
        for (qint64 i = 0; i < fileSize; ++i)
            content[i] = static_cast<char>((i * 7919) >> 5);
        for (int n = 0; n < files; ++n) {
            const QString relative = QStringLiteral("Files/%1/f%2.bin").arg(n / 1000).arg(n);
            QByteArray hash = "1";
            if (present) {
                content[0] = static_cast<char>(n);
                FProgram.WriteFile(relative, content);
                FPaths << FProgram.PathOf(relative);
                hash = FileHashText(FPaths.last()).toUtf8();
            }
            manifest += "<F save=\"" + relative.toUtf8() + "\" hash=\"" + hash + "\" url=\"/x\"/>";
        }
        FServer.Serve("/updater.xml", Route::Ok(manifest + "</P></Products></C>"));
        FForm = std::make_unique<TmainForm>(FProgram.Services(FServer.Host(), QStringLiteral("127.0.0.1:9")));
    }

    void HashAll() const
    {
        for (const QString &path : FPaths)
            benchmark::DoNotOptimize(FileHashText(path));
    }

    int Check() const
    {
        FForm->CheckCatalogueProduct(En, Product);
        return Controls(*FForm).memFiles->count();
    }

private:
    TestProgram FProgram;
    LoopbackHttpServer FServer;
    std::unique_ptr<TmainForm> FForm;
    QStringList FPaths;
};

CheckedProduct &ManySmallFiles()
{
    static CheckedProduct product(10000, 4096, true);
    return product;
}

CheckedProduct &OneLargeFile()
{
    static CheckedProduct product(1, qint64(1) << 30, true);
    return product;
}

// Each product is made before the clock starts.
void HashManySmallFiles(benchmark::State &state)
{
    const CheckedProduct &product = ManySmallFiles();
    for (auto _ : state)
        product.HashAll();
}

void CheckManySmallFiles(benchmark::State &state)
{
    const CheckedProduct &product = ManySmallFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(product.Check());
}

void HashOneLargeFile(benchmark::State &state)
{
    const CheckedProduct &product = OneLargeFile();
    for (auto _ : state)
        product.HashAll();
}

void CheckOneLargeFile(benchmark::State &state)
{
    const CheckedProduct &product = OneLargeFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(product.Check());
}

void ListMissingFiles(benchmark::State &state)
{
    const CheckedProduct product(static_cast<int>(state.range(0)), 0, false);
    for (auto _ : state)
        if (product.Check() != state.range(0))
            state.SkipWithError("not every missing file was listed");
    state.SetComplexityN(state.range(0));
}
} // namespace

BENCHMARK(HashManySmallFiles)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CheckManySmallFiles)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(HashOneLargeFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(CheckOneLargeFile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(ListMissingFiles)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond)->Complexity();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
