#include "transfer/PollPause.h"
#include "support/LoopbackHttpServer.h"
#include "transfer/ParallelDownloads.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace varnix;
using test::Route;

// The margins are wide: what is tested is whether the pause waits for its
// time or for the worker, not how fast it is.
TEST(PollPause, AWatchedWorkerThatEndsCutsThePauseShort)
{
    test::LoopbackHttpServer server;
    server.Serve("/file", Route::Ok("content"));
    QTemporaryDir folder;
    TFileDownload worker(server.Host(), QStringLiteral("/file"), folder.filePath(QStringLiteral("file")));
    TPollPause pause;
    pause.Watch(worker);
    QElapsedTimer waited;
    waited.start();
    worker.Start();
    while (!worker.Ended())
        pause.Pause(20000);
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_EQ(worker.ErrorText, QString());
}

TEST(PollPause, WithNothingEndingItLastsItsTimeAndHandlesMessages)
{
    bool handled = false;
    QTimer::singleShot(10, [&handled] { handled = true; });
    TPollPause pause;
    QElapsedTimer waited;
    waited.start();
    pause.Pause(200);
    EXPECT_GE(waited.elapsed(), 200);
    EXPECT_TRUE(handled);
}
