/*
 * Runs openssl as child processes, first to make certificates and then to serve files over TLS.
 * Certificates, keys and answers share one temporary folder, which is also the servers' working
 * folder. "ca" must be made before a certificate with an alternative name, and a server's
 * certificate before Serve is called with its name.
 */
#include "support/TlsTestServer.h"

#include "support/LoopbackPorts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace varnix::test {

TlsTestServer::TlsTestServer() : FOpenssl(FindProgram(QStringLiteral("openssl"))) {}

void TlsTestServer::Answer(const QString &name, const QByteArray &response) const
{
    QFile file(Path(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(response);
}

bool TlsTestServer::Openssl(const QStringList &arguments) const
{
    ChildProcess process;
    // Only exit code 0 counts as success; a failed start skips the wait.
    return process.Start(FOpenssl, arguments) && process.WaitForExit(60000) == 0;
}

bool TlsTestServer::MakeCertificate(const QString &name, const QString &commonName,
                                    const QString &alternativeName) const
{
    // "-nodes" leaves the key unencrypted, so openssl does not stop to ask for a passphrase.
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

QString TlsTestServer::Serve(const QString &name)
{
    // A port found free can be taken before the server binds it; try anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const quint16 port = FreeLoopbackPort();
        auto server = std::make_unique<ChildProcess>();
        // env changes to the folder, from which the server reads the files.
        server->Start(FindProgram(QStringLiteral("env")),
                      {QStringLiteral("-C"), FFolder.path(), FOpenssl, QStringLiteral("s_server"),
                       QStringLiteral("-quiet"), QStringLiteral("-HTTP"), QStringLiteral("-accept"),
                       QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"),
                       Path(name + QStringLiteral(".pem")), QStringLiteral("-key"),
                       Path(name + QStringLiteral(".key"))});
        QElapsedTimer waited;
        waited.start();
        // The server needs a moment before it listens. The wait ends early if the process exits,
        // and after 10 seconds at the latest.
        while (server->Running() && !AcceptsOnLoopback(port) && waited.elapsed() < 10000)
            QThread::msleep(20);
        // An accepting port alone proves nothing, since another process may hold it while this
        // server has exited.
        if (server->Running() && AcceptsOnLoopback(port)) {
            // Kept for the life of this object; a server that is not stored here is destroyed at
            // the end of its attempt.
            FServers.push_back(std::move(server));
            return QStringLiteral("https://127.0.0.1:%1").arg(port);
        }
    }
    return {};
}

} // namespace varnix::test
