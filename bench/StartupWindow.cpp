// bench_startup: the updater as its program entry starts it, ended at the
// first paint of its main window.
#include "FirstPaint.h"
#include "app/ProgramEntry.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    varnix::bench::EndAtFirstPaint("varnix::TmainForm");
    return varnix::RunUpdater(application);
}
