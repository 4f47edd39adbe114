#include "support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

// bench_file_server FILE [CUT_BYTES]: serves FILE as "/file" on a free
// loopback port, prints the port and runs until it is killed. With
// CUT_BYTES it also serves FILE as "/cut", giving ranges under an entity
// tag and cutting every connection after CUT_BYTES bytes of its body.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool cutRead = arguments.size() == 2;
    const qint64 cut = arguments.value(2).toLongLong(&cutRead);
    if ((arguments.size() != 2 && arguments.size() != 3) || !QFileInfo(arguments[1]).isFile() ||
        (arguments.size() == 3 && (!cutRead || cut <= 0))) {
        std::fprintf(stderr, "usage: bench_file_server FILE [CUT_BYTES]\n");
        return 2;
    }
    varnix::test::LoopbackHttpServer server;
    varnix::test::Route whole = varnix::test::Route::File(arguments[1]);
    server.Serve("/file", whole);
    if (arguments.size() == 3) {
        varnix::test::Route cutOff = whole;
        cutOff.ranges = true;
        cutOff.headers.emplace_back("ETag", "\"bench\"");
        cutOff.cutAfter = cut;
        server.Serve("/cut", cutOff);
    }
    std::printf("%u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}
