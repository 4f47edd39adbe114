#include "support/WindowControls.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using varnix::test::Controls;

// download_batch HOST LIST: runs one download batch in an offscreen window
// of its own, as a product download does: each line of LIST
// ("path<TAB>destination", optionally "<TAB>size" as a manifest gives it)
// is listed as a row and queued. Prints the
// batch's wall time in seconds; the exit code is 0 when nothing failed.
// Tests kill it midway; the benchmark times it.
namespace {
class PrintedBoxes final : public varnix::TMessageBoxes {
public:
    QMessageBox::StandardButton Show(const varnix::TMessageBoxRequest &request) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    QFile list(arguments.value(2));
    if (arguments.size() != 3 || !list.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: download_batch HOST LIST\n");
        return 2;
    }
    QTemporaryDir program;
    PrintedBoxes boxes;
    varnix::TAppServices services = varnix::TAppServices::ForThisProcess();
    services.programFile = program.filePath(QStringLiteral("Varnix Updater"));
    services.hosts = {arguments[1], arguments[1]};
    services.boxes = &boxes;
    varnix::TmainForm form(services);
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2 && fields.size() != 3)
            continue;
        const QString destination = QString::fromUtf8(fields[1]);
        Controls(form).memFiles->addItem(QFileInfo(destination).fileName());
        varnix::TExpectedHashes expected;
        if (fields.size() == 3)
            expected.size = fields[2].toLongLong();
        form.Products().DownloadJobs.Add({arguments[1], QString::fromUtf8(fields[0]), destination, expected});
    }
    form.show();
    QElapsedTimer timer;
    timer.start();
    const bool ok = form.Products().RunDownloadBatch();
    std::printf("%.3f\n", static_cast<double>(timer.nsecsElapsed()) / 1e9);
    return ok ? 0 : 1;
}
