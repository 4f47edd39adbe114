// Hosts given as "https://host:port" against a real TLS server on loopback.
#include "platform/SystemErrors.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackPorts.h"
#include "support/QtPrinting.h"
#include "support/TlsTestServer.h"
#include "support/TunnelProxy.h"
#include "transfer/ParallelDownloads.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that is absent apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sets an environment variable for as long as it lives.
struct ScopedEnvironment {
    ScopedEnvironment(const char *name, const QByteArray &value) : FName(name) { qputenv(name, value); }
    // Unsets the variable and does not bring back an earlier value, so two of these for the same
    // name must not be nested.
    ~ScopedEnvironment() { qunsetenv(FName); }
    // The pointer is kept, not a copy, so the name must outlive the object; the callers pass
    // string literals.
    const char *FName;
};

// Gives each test its own authority, two certificates and a download folder. Tests start a TLS
// server with Serve, name the trusted authority in VARNIX_CA_FILE and then call Download, which
// returns the worker's error text, empty on success.
class HttpsHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test's body from running.
        if (!servers.Usable())
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_TRUE(servers.MakeCertificate(QStringLiteral("ca"), QStringLiteral("Varnix test CA"), {}));
        // Carries the address the servers are reached by, so the host check passes; the next one
        // names other.example and must fail that check on the same loopback address.
        ASSERT_TRUE(servers.MakeCertificate(QStringLiteral("local"), QStringLiteral("127.0.0.1"),
                                            QStringLiteral("IP:127.0.0.1")));
        ASSERT_TRUE(servers.MakeCertificate(QStringLiteral("other"), QStringLiteral("other.example"),
                                            QStringLiteral("DNS:other.example")));
        servers.Answer(QStringLiteral("file"), "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    }

    QString Path(const QString &name) const { return servers.Path(name); }
    QString Serve(const QString &name) { return servers.Serve(name); }

    QString Download(const QString &host, const QString &path)
    {
        // Without this a failed download could be mistaken for a good one, by the file of the
        // round before.
        QFile::remove(destination);
        TFileDownload worker(host, path, destination);
        worker.Start();
        worker.WaitUntilEnded();
        return worker.ErrorText;
    }

    test::TlsTestServer servers;
    QTemporaryDir downloads;
    // Must stay below downloads: members are initialised in the order they are declared, and this
    // one asks that folder for its path.
    const QString destination = downloads.filePath(QStringLiteral("file.bin"));
};

TEST_F(HttpsHost, TrustsOnlyAVerifiedServerAndStaysOnHttps)
{
    const QString local = Serve(QStringLiteral("local"));
    const QString other = Serve(QStringLiteral("other"));
    ASSERT_FALSE(local.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    test::LoopbackHttpServer plain;
    plain.Serve("/file", test::Route::Ok("plain hello"));
    servers.Answer(QStringLiteral("to-http"),
                   "HTTP/1.0 302 Found\r\nLocation: " + plain.Url("/file") + "\r\nContent-Length: 0\r\n\r\n");
    servers.Answer(QStringLiteral("to-https"), "HTTP/1.0 302 Found\r\nLocation: " + local.toUtf8() +
                                                   "/file\r\nContent-Length: 0\r\n\r\n");
    const QByteArray ca = Path(QStringLiteral("ca.pem")).toUtf8();
    const struct {
        const char *name;
        QString host;
        QString path;
        // Empty where no authority is added, so the test's own certificate has nobody to vouch for
        // it.
        QByteArray caFile;
        int error; // 0: "hello" arrives
    } cases[] = {
        {"certificate of this host from the added authority", local, QStringLiteral("/file"), ca, 0},
        {"redirect within https", local, QStringLiteral("/to-https"), ca, 0},
        {"authority not trusted", local, QStringLiteral("/file"), {}, InternetError::CertificateErrors},
        {"certificate for another host", other, QStringLiteral("/file"), ca,
         InternetError::CertificateErrors},
        {"redirect from https to http", local, QStringLiteral("/to-http"), ca, InternetError::RedirectFailed},
        {"authority file missing", local, QStringLiteral("/file"), Path(QStringLiteral("none.pem")).toUtf8(),
         InternetError::InvalidCa},
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Set before the worker is made and unset at the end of the round, so no case inherits the
        // authority of another.
        const ScopedEnvironment caFile("VARNIX_CA_FILE", entry.caFile);
        EXPECT_EQ(Download(entry.host, entry.path), entry.error ? SystemErrorText(entry.error) : QString());
        EXPECT_EQ(ReadAll(destination), entry.error ? QByteArray("<missing>") : QByteArray("hello"));
    }
    // "http://" in front of a host changes nothing.
    EXPECT_EQ(Download(QStringLiteral("http://") + plain.Host(), QStringLiteral("/file")), QString());
    EXPECT_EQ(ReadAll(destination), "plain hello");
}

TEST_F(HttpsHost, GoesThroughTheHttpsProxyNotTheHttpOne)
{
    const QString local = Serve(QStringLiteral("local"));
    ASSERT_FALSE(local.isEmpty());
    // Any of these could send the transfer past the proxy under test or through another one. They
    // stay unset for the rest of the process.
    for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTPS_PROXY"})
        qunsetenv(name);
    const ScopedEnvironment caFile("VARNIX_CA_FILE", Path(QStringLiteral("ca.pem")).toUtf8());
    // Nothing listens on this port, so a transfer that uses the proxy fails and one that ignores
    // it succeeds.
    const QByteArray refusing = "http://127.0.0.1:" + QByteArray::number(test::FreeLoopbackPort());
    {
        const ScopedEnvironment httpProxy("http_proxy", refusing);
        // Success shows that http_proxy was not used for an https host.
        EXPECT_EQ(Download(local, QStringLiteral("/file")), QString());
    }
    const ScopedEnvironment httpsProxy("https_proxy", refusing);
    const QString error = Download(local, QStringLiteral("/file"));
    // The failure must name the proxy, so that a user does not look for the fault at the server.
    EXPECT_TRUE(error.endsWith(QStringLiteral(" (proxy %1)").arg(QString::fromLatin1(refusing))))
        << qPrintable(error);
}
// The proxy's answer to the tunnel's opening is not the server's answer.
TEST_F(HttpsHost, GoesThroughATunnelOfAForwardingProxy)
{
    const QString local = Serve(QStringLiteral("local"));
    ASSERT_FALSE(local.isEmpty());
    for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTPS_PROXY"})
        qunsetenv(name);
    // Still needed behind the proxy: TLS runs through the tunnel to the server itself, whose
    // certificate is checked as before.
    const ScopedEnvironment caFile("VARNIX_CA_FILE", Path(QStringLiteral("ca.pem")).toUtf8());
    test::TunnelProxy proxy;
    const ScopedEnvironment httpsProxy("https_proxy", proxy.Url());
    EXPECT_EQ(Download(local, QStringLiteral("/file")), QString());
    EXPECT_EQ(ReadAll(destination), "hello");
    // The right content alone could also have come by a direct connection; the count proves that
    // it came through the tunnel.
    EXPECT_EQ(proxy.Tunnels(), 1);
}
} // namespace
