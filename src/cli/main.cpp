#include "cli/SyncOptions.h"
#include "cli/SyncRun.h"
#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <cstdio>

using namespace varnix;

// varnix-sync: checks and updates the products of a program folder from a
// terminal or a script, on the same flows as the window.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const TParsedCommandLine parsed =
        ParseSyncCommandLine(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    if (!parsed.options) {
        if (parsed.help) {
            std::fputs(parsed.text.toUtf8().constData(), stdout);
            return SyncDone;
        }
        std::fprintf(stderr, "%s\nTry \"varnix-sync --help\".\n", parsed.text.toUtf8().constData());
        return SyncUsage;
    }
    CatchStopSignals();
    return RunSync(*parsed.options);
}
