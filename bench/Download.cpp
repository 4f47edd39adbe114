#include "transfer/ParallelDownloads.h"

#include <QCoreApplication>
#include <cstdio>

// bench_download HOST PATH DESTINATION: fetches one file into place as the
// batch does, retried and resumed.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: bench_download HOST PATH DESTINATION\n");
        return 2;
    }
    varnix::TFileDownload worker(arguments[1], arguments[2], arguments[3],
                                 varnix::BatchTransferOptions({}, std::chrono::seconds(1)));
    worker.Start();
    worker.WaitUntilEnded();
    if (!worker.ErrorText.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(worker.ErrorText));
        return 1;
    }
    return 0;
}
