#include "transfer/ParallelDownloads.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int AtOnce = 30; // as many workers as a batch runs at once

// Runs one worker per destination, AtOnce at a time; false on any failure.
bool DownloadAll(const QString &host, const QString &path, const QStringList &destinations,
                 const varnix::TTransferOptions &options)
{
    bool allDone = true;
    for (qsizetype first = 0; first < destinations.size(); first += AtOnce) {
        std::vector<std::unique_ptr<varnix::TFileDownload>> workers;
        for (const QString &destination : destinations.mid(first, AtOnce)) {
            workers.push_back(std::make_unique<varnix::TFileDownload>(host, path, destination, options));
            workers.back()->Start();
        }
        for (auto &worker : workers) {
            worker->WaitUntilEnded();
            if (!worker->ErrorText.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(worker->ErrorText));
                allDone = false;
            }
        }
    }
    return allDone;
}
} // namespace

// bench_download [--sha256 HEX] [--copies N] HOST PATH DESTINATION: fetches
// one file into place as the batch does, retried and resumed, or N copies
// of it as DESTINATION.1 … DESTINATION.N.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption sha256(QStringLiteral("sha256"), QStringLiteral("Expected SHA-256 of the body."),
                                    QStringLiteral("hex"));
    const QCommandLineOption copies(QStringLiteral("copies"), QStringLiteral("Number of copies."),
                                    QStringLiteral("n"));
    parser.addOptions({sha256, copies});
    parser.addPositionalArgument(QStringLiteral("host"), {});
    parser.addPositionalArgument(QStringLiteral("path"), {});
    parser.addPositionalArgument(QStringLiteral("destination"), {});
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: bench_download [--sha256 HEX] [--copies N] HOST PATH DESTINATION\n");
        return 2;
    }
    varnix::TTransferOptions options = varnix::BatchTransferOptions({}, std::chrono::seconds(1));
    if (parser.isSet(sha256))
        options.sha256 = parser.value(sha256);
    QStringList destinations{arguments[2]};
    if (parser.isSet(copies)) {
        destinations.clear();
        for (int i = 1; i <= parser.value(copies).toInt(); ++i)
            destinations << arguments[2] + QStringLiteral(".%1").arg(i);
    }
    return DownloadAll(arguments[0], arguments[1], destinations, options) ? 0 : 1;
}
