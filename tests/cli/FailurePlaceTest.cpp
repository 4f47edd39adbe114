// The places a terminal names beside the window's text of a failed
// transfer, asked of real hosts on loopback: refused, stalled and missing
// documents, and a certificate the updater does not trust.
#include "cli/FailurePlace.h"
#include "platform/SystemErrors.h"
#include "support/ClosedPort.h"
#include "support/LoopbackHttpServer.h"
#include "support/QtPrinting.h"
#include "support/TlsTestServer.h"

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

TEST(FailurePlace, NamesTheCertificateProblem)
{
    test::TlsTestServer servers;
    if (!servers.Usable())
        GTEST_SKIP() << "openssl is not installed";
    // Signed by an authority the updater was not given.
    ASSERT_TRUE(servers.MakeCertificate(QStringLiteral("ca"), QStringLiteral("Varnix test CA"), {}));
    ASSERT_TRUE(servers.MakeCertificate(QStringLiteral("local"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("IP:127.0.0.1")));
    servers.Answer(QStringLiteral("updater.xml"),
                   "HTTP/1.0 200 OK\r\nContent-Length: 12\r\n\r\n<Catalogue/>");
    const QString host = servers.Serve(QStringLiteral("local"));
    ASSERT_FALSE(host.isEmpty());
    qunsetenv("VARNIX_CA_FILE");
    const QStringList places = Places(SystemErrorText(InternetError::CertificateErrors), host);
    ASSERT_EQ(places.size(), 1);
    EXPECT_TRUE(places[0].startsWith(QStringLiteral("cannot reach catalogue host %1: ").arg(host)))
        << qPrintable(places[0]);
    EXPECT_TRUE(places[0].contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << qPrintable(places[0]);
}

} // namespace
