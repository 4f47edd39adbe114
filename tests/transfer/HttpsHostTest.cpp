// Hosts given as "https://host:port" against a real TLS server on loopback:
// openssl's s_server in its simple web server mode, which answers each
// request with a file that holds a whole HTTP response. Its certificates
// come from a certificate authority made for the test.
#include "platform/SystemErrors.h"
#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackPorts.h"
#include "support/QtPrinting.h"
#include "support/TunnelProxy.h"
#include "transfer/ParallelDownloads.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using namespace varnix;

namespace {
void WriteAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sets an environment variable for as long as it lives.
struct ScopedEnvironment {
    ScopedEnvironment(const char *name, const QByteArray &value) : FName(name) { qputenv(name, value); }
    ~ScopedEnvironment() { qunsetenv(FName); }
    const char *FName;
};

class HttpsHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        openssl = test::FindProgram(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            GTEST_SKIP() << "openssl is not installed";
        ASSERT_TRUE(MakeCertificate(QStringLiteral("ca"), QStringLiteral("Varnix test CA"), {}));
        ASSERT_TRUE(MakeCertificate(QStringLiteral("local"), QStringLiteral("127.0.0.1"),
                                    QStringLiteral("IP:127.0.0.1")));
        ASSERT_TRUE(MakeCertificate(QStringLiteral("other"), QStringLiteral("other.example"),
                                    QStringLiteral("DNS:other.example")));
        WriteAll(folder.filePath(QStringLiteral("file")),
                 "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    }

    QString Path(const QString &name) const { return folder.filePath(name); }

    // Runs openssl to its end; whether it succeeded.
    bool Openssl(const QStringList &arguments) const
    {
        test::ChildProcess process;
        return process.Start(openssl, arguments) && process.WaitForExit(60000) == 0;
    }

    // A certificate and its key as NAME.pem and NAME.key; signed by "ca"
    // when a subject alternative name is given, else the authority itself.
    bool MakeCertificate(const QString &name, const QString &commonName, const QString &alternativeName) const
    {
        QStringList arguments{QStringLiteral("req"),
                              QStringLiteral("-x509"),
                              QStringLiteral("-newkey"),
                              QStringLiteral("ec"),
                              QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1"),
                              QStringLiteral("-nodes"),
                              QStringLiteral("-days"),
                              QStringLiteral("2"),
                              QStringLiteral("-subj"),
                              QStringLiteral("/CN=") + commonName,
                              QStringLiteral("-keyout"),
                              Path(name + QStringLiteral(".key")),
                              QStringLiteral("-out"),
                              Path(name + QStringLiteral(".pem"))};
        if (!alternativeName.isEmpty())
            arguments << QStringLiteral("-addext") << QStringLiteral("subjectAltName=") + alternativeName
                      << QStringLiteral("-addext") << QStringLiteral("basicConstraints=critical,CA:FALSE")
                      << QStringLiteral("-CA") << Path(QStringLiteral("ca.pem")) << QStringLiteral("-CAkey")
                      << Path(QStringLiteral("ca.key"));
        return Openssl(arguments);
    }

    // Starts a TLS server with the certificate NAME, serving this folder's
    // files; its host setting, or empty when it did not come up.
    QString Serve(const QString &name)
    {
        // A port found free can be taken before the server binds it; try anew.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const quint16 port = test::FreeLoopbackPort();
            auto server = std::make_unique<test::ChildProcess>();
            // env changes to the folder, from which the server reads the files.
            server->Start(test::FindProgram(QStringLiteral("env")),
                          {QStringLiteral("-C"), folder.path(), openssl, QStringLiteral("s_server"),
                           QStringLiteral("-quiet"), QStringLiteral("-HTTP"), QStringLiteral("-accept"),
                           QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"),
                           Path(name + QStringLiteral(".pem")), QStringLiteral("-key"),
                           Path(name + QStringLiteral(".key"))});
            QElapsedTimer waited;
            waited.start();
            while (server->Running() && !test::AcceptsOnLoopback(port) && waited.elapsed() < 10000)
                QThread::msleep(20);
            if (server->Running() && test::AcceptsOnLoopback(port)) {
                servers.push_back(std::move(server));
                return QStringLiteral("https://127.0.0.1:%1").arg(port);
            }
        }
        return {};
    }

    QString Download(const QString &host, const QString &path)
    {
        QFile::remove(destination);
        TFileDownload worker(host, path, destination);
        worker.Start();
        worker.WaitUntilEnded();
        return worker.ErrorText;
    }

    QString openssl;
    QTemporaryDir folder;
    QTemporaryDir downloads;
    const QString destination = downloads.filePath(QStringLiteral("file.bin"));
    std::vector<std::unique_ptr<test::ChildProcess>> servers;
};

TEST_F(HttpsHost, TrustsOnlyAVerifiedServerAndStaysOnHttps)
{
    const QString local = Serve(QStringLiteral("local"));
    const QString other = Serve(QStringLiteral("other"));
    ASSERT_FALSE(local.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    test::LoopbackHttpServer plain;
    plain.Serve("/file", test::Route::Ok("plain hello"));
    WriteAll(Path(QStringLiteral("to-http")),
             "HTTP/1.0 302 Found\r\nLocation: " + plain.Url("/file") + "\r\nContent-Length: 0\r\n\r\n");
    WriteAll(Path(QStringLiteral("to-https")),
             "HTTP/1.0 302 Found\r\nLocation: " + local.toUtf8() + "/file\r\nContent-Length: 0\r\n\r\n");
    const QByteArray ca = Path(QStringLiteral("ca.pem")).toUtf8();
    const struct {
        const char *name;
        QString host;
        QString path;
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
    for (const char *name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTPS_PROXY"})
        qunsetenv(name);
    const ScopedEnvironment caFile("VARNIX_CA_FILE", Path(QStringLiteral("ca.pem")).toUtf8());
    const QByteArray refusing = "http://127.0.0.1:" + QByteArray::number(test::FreeLoopbackPort());
    {
        const ScopedEnvironment httpProxy("http_proxy", refusing);
        EXPECT_EQ(Download(local, QStringLiteral("/file")), QString());
    }
    const ScopedEnvironment httpsProxy("https_proxy", refusing);
    const QString error = Download(local, QStringLiteral("/file"));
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
    const ScopedEnvironment caFile("VARNIX_CA_FILE", Path(QStringLiteral("ca.pem")).toUtf8());
    test::TunnelProxy proxy;
    const ScopedEnvironment httpsProxy("https_proxy", proxy.Url());
    EXPECT_EQ(Download(local, QStringLiteral("/file")), QString());
    EXPECT_EQ(ReadAll(destination), "hello");
    EXPECT_EQ(proxy.Tunnels(), 1);
}
} // namespace
