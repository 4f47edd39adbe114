#pragma once
#include "support/ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace varnix::test {

// Real TLS servers on loopback: openssl's s_server in its simple web server
// mode, which answers each request with a file of its folder that holds a
// whole HTTP response. Its certificates come from an authority made for the
// test, "ca.pem" in the folder. Unusable when openssl is not installed.
class TlsTestServer {
public:
    TlsTestServer();
    TlsTestServer(const TlsTestServer &) = delete;
    TlsTestServer &operator=(const TlsTestServer &) = delete;

    bool Usable() const { return !FOpenssl.isEmpty(); }
    QString Path(const QString &name) const { return FFolder.filePath(name); }
    // A file the servers answer with for "/NAME".
    void Answer(const QString &name, const QByteArray &response) const;

    // A certificate and its key as NAME.pem and NAME.key; signed by "ca"
    // when a subject alternative name is given, else an authority itself.
    bool MakeCertificate(const QString &name, const QString &commonName,
                         const QString &alternativeName) const;
    // Starts a server with the certificate NAME; its host setting
    // ("https://127.0.0.1:PORT"), or empty when it did not come up.
    QString Serve(const QString &name);

private:
    bool Openssl(const QStringList &arguments) const;

    QString FOpenssl;
    QTemporaryDir FFolder;
    std::vector<std::unique_ptr<ChildProcess>> FServers;
};

} // namespace varnix::test
