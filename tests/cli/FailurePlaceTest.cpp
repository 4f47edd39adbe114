// The places a terminal names beside the window's text of a failed
// transfer, asked of real hosts on loopback: refused, stalled and missing
// documents.
#include "cli/FailurePlace.h"
#include "support/ClosedPort.h"
#include "support/LoopbackHttpServer.h"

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

} // namespace
