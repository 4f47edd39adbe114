#include "support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

// bench_file_server FILE: serves FILE as "/file" on a free loopback port,
// prints the port and runs until it is killed.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 || !QFileInfo(arguments[1]).isFile()) {
        std::fprintf(stderr, "usage: bench_file_server FILE\n");
        return 2;
    }
    varnix::test::LoopbackHttpServer server;
    server.Serve("/file", varnix::test::Route::File(arguments[1]));
    std::printf("%u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
