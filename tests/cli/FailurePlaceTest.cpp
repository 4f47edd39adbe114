// The places a terminal names beside the window's text of a failed
// transfer, asked of real hosts on loopback: refused, stalled, missing
// documents, and a TLS server whose certificate nobody vouches for.
#include "cli/FailurePlace.h"
#include "support/ChildProcess.h"
#include "support/ClosedPort.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackPorts.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString Refused =
    QStringLiteral("System Error.  Code: 12029.\nA connection with the server could not be established");

QStringList Places(const QString &failure, const QString &host)
{
    return FailurePlaces(failure, {{QStringLiteral("catalogue"), host, QStringLiteral("/updater.xml")}},
                         std::chrono::seconds(3));
}

TEST(FailurePlace, NamesTheHostAndTheSystemsReason)
{
    LoopbackHttpServer server;
    server.Serve("/updater.xml", Route::Status(404));
    EXPECT_EQ(
        Places(Refused, ClosedHost()),
        QStringList{QStringLiteral("cannot reach catalogue host %1: Connection refused").arg(ClosedHost())});
    EXPECT_EQ(
        Places(QStringLiteral("c.lua: System Error.  Code: 12002.\nThe operation timed out"), server.Host()),
        QStringList{QStringLiteral("no answer from catalogue host %1 within 3 s").arg(server.Host())});
    EXPECT_EQ(Places(QStringLiteral("Status: error while checking for updates (HTTP 404)"), server.Host()),
              QStringList{QStringLiteral("catalogue host %1 answered HTTP 404 for http://%1/updater.xml")
                              .arg(server.Host())});
    // A host that answers now, or a failure of no transfer, adds nothing.
    server.Serve("/updater.xml", Route::Ok("<Catalogue/>"));
    EXPECT_EQ(Places(Refused, server.Host()), QStringList());
    EXPECT_EQ(Places(QStringLiteral("Cannot write \"a.lua\""), ClosedHost()), QStringList());
}

TEST(FailurePlace, NamesTheCertificatesProblem)
{
    const QString openssl = FindProgram(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    QTemporaryDir folder;
    ChildProcess make;
    ASSERT_TRUE(
        make.Start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"),
                             folder.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                             folder.filePath(QStringLiteral("cert.pem"))}));
    ASSERT_EQ(make.WaitForExit(60000), 0);
    const quint16 port = FreeLoopbackPort();
    ChildProcess server;
    server.Start(openssl, {QStringLiteral("s_server"), QStringLiteral("-quiet"), QStringLiteral("-HTTP"),
                           QStringLiteral("-accept"), QStringLiteral("127.0.0.1:%1").arg(port),
                           QStringLiteral("-cert"), folder.filePath(QStringLiteral("cert.pem")),
                           QStringLiteral("-key"), folder.filePath(QStringLiteral("key.pem"))});
    QElapsedTimer waited;
    waited.start();
    while (server.Running() && !AcceptsOnLoopback(port) && waited.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(AcceptsOnLoopback(port));

    const QString host = QStringLiteral("https://127.0.0.1:%1").arg(port);
    const QStringList places =
        Places(QStringLiteral("System Error.  Code: 12055.\nThe certificate is not valid"), host);
    ASSERT_EQ(places.size(), 1);
    EXPECT_TRUE(places[0].startsWith(
        QStringLiteral("cannot reach catalogue host %1: SSL certificate problem: ").arg(host)))
        << places[0].toStdString();
}
} // namespace
