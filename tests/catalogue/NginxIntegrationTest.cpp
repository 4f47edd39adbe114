// The demo content served by a real web server, nginx, on loopback: each
// product is checked and downloaded through the window, and a second check
// finds everything current. Our own loopback server knows only what we
// taught it; this one answers as servers in the field do.
#include "publish/ManifestPublisher.h"
#include "support/ChildProcess.h"
#include "support/LoopbackPorts.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// nginx in the foreground as one process, serving two folders on two free
// loopback ports, with its configuration, logs and temporary files in a
// folder of its own. It is stopped when this object ends, and by the
// system if the test process dies first.
class NginxHosts {
public:
    NginxHosts(const QString &nginx, const QString &catalogueRoot, const QString &botRoot)
    {
        // A port found free can be taken before nginx binds it; try anew.
        for (int attempt = 0; attempt < 3 && !FReady; ++attempt)
            FReady = Start(nginx, catalogueRoot, botRoot);
    }
    ~NginxHosts() { Stop(); }
    NginxHosts(const NginxHosts &) = delete;
    NginxHosts &operator=(const NginxHosts &) = delete;

    bool Ready() const { return FReady; }
    QString Host(quint16 port) const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    QString ErrorLog() const
    {
        return QString::fromUtf8(ReadAll(FFolder.filePath(QStringLiteral("error.log"))));
    }

    quint16 cataloguePort = 0;
    quint16 botPort = 0;

private:
    bool Start(const QString &nginx, const QString &catalogueRoot, const QString &botRoot)
    {
        Stop();
        cataloguePort = FreeLoopbackPort();
        botPort = FreeLoopbackPort();
        const QString configuration = FFolder.filePath(QStringLiteral("nginx.conf"));
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(Configuration(catalogueRoot, botRoot).toUtf8());
        file.close();

        if (!FProcess.Start(nginx, {QStringLiteral("-p"), FFolder.path(), QStringLiteral("-c"), configuration,
                                    QStringLiteral("-e"), FFolder.filePath(QStringLiteral("error.log"))}))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (FProcess.Running() && waited.elapsed() < 10000) {
            if (AcceptsOnLoopback(cataloguePort) && AcceptsOnLoopback(botPort))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    QString Configuration(const QString &catalogueRoot, const QString &botRoot) const
    {
        const auto inFolder = [this](const char *name) {
            return u'"' + FFolder.filePath(QString::fromLatin1(name)) + u'"';
        };
        return QStringLiteral("daemon off;\nmaster_process off;\npid %1;\nevents { worker_connections 64; }\n"
                              "http {\n  access_log off;\n  default_type application/octet-stream;\n"
                              "  client_body_temp_path %2;\n  proxy_temp_path %3;\n  fastcgi_temp_path %4;\n"
                              "  uwsgi_temp_path %5;\n  scgi_temp_path %6;\n"
                              "  server { listen 127.0.0.1:%7; root \"%8\"; }\n"
                              "  server { listen 127.0.0.1:%9; root \"%10\"; }\n}\n")
            .arg(inFolder("nginx.pid"), inFolder("body"), inFolder("proxy"), inFolder("fastcgi"),
                 inFolder("uwsgi"), inFolder("scgi"), QString::number(cataloguePort), catalogueRoot,
                 QString::number(botPort))
            .arg(botRoot);
    }

    void Stop() { FProcess.Stop(); }

    QTemporaryDir FFolder;
    ChildProcess FProcess;
    bool FReady = false;
};
} // namespace

TEST(NginxIntegration, ChecksAndDownloadsTheDemoProductsUntilAllIsCurrent)
{
    const QString nginx = FindProgram(QStringLiteral("nginx"));
    if (nginx.isEmpty())
        GTEST_SKIP() << "nginx is not installed";
    const QString python = FindProgram(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3, which writes the demo content, is not installed";

    TestProgram program;
    QTemporaryDir content;
    ChildProcess generator;
    ASSERT_TRUE(generator.Start(python, {QStringLiteral(DEMO_GENERATOR), content.path(), program.Folder()}) &&
                generator.WaitForExit(60000) == 0)
        << "the demo content was not written";

    // The catalogue is published as its maker does. It offers the running
    // build, so no question comes at the start.
    const QString catalogueRoot = content.filePath(QStringLiteral("catalogue"));
    const QDir release(QDir(catalogueRoot).filePath(QStringLiteral("files")));
    const QString running = program.PathOf(QStringLiteral("Varnix Updater"));
    ASSERT_TRUE(QFile::copy(running, release.filePath(QStringLiteral("Varnix Updater.exe"))) &&
                QFile::copy(running, release.filePath(QStringLiteral("updater.exe"))));
    PublishManifest(TManifestKind::Catalogue, release.path(),
                    QDir(catalogueRoot).filePath(QStringLiteral("updater.xml")), {});
    // The bot manifest and the supplement too, from their editions' folders.
    const QString botRoot = content.filePath(QStringLiteral("bot/update/zoz"));
    PublishManifest(TManifestKind::Bot, botRoot, QDir(botRoot).filePath(QStringLiteral("updater.xml")), {});
    PublishManifest(TManifestKind::Supplement, QDir(catalogueRoot).filePath(QStringLiteral("quorvatin")),
                    QDir(catalogueRoot).filePath(QStringLiteral("quorvatinUpdater.xml")),
                    {QString(), false, QStringLiteral("/quorvatin/")});
    const NginxHosts hosts(nginx, catalogueRoot, content.filePath(QStringLiteral("bot")));
    ASSERT_TRUE(hosts.Ready()) << hosts.ErrorLog().toStdString();
    TmainForm form(program.Services(hosts.Host(hosts.cataloguePort), hosts.Host(hosts.botPort)));

    const struct {
        QString product;
        QString file;      // a file the download must bring, below the program folder
        QString published; // where the server keeps it
    } products[] = {
        {QStringLiteral("Harvest Route Planner"), QStringLiteral("Scripts/Harvest/routes/north.route"),
         QStringLiteral("files/Scripts/Harvest/routes/north.route")},
        {QStringLiteral("Quorvatin(en)"), QStringLiteral("Quorvatin.exe"),
         QStringLiteral("quorvatin/en/Quorvatin.exe")},
    };
    for (const auto &entry : products) {
        SCOPED_TRACE(entry.product.toStdString());
        const int index = IndexOf(form, entry.product);
        ASSERT_GE(index, 0) << Controls(form).lblStatus->text().toStdString();
        Choose(form, index);
        EXPECT_EQ(Controls(form).lblStatus->text(), Text("Status: update is available"));
        EXPECT_TRUE(RowTexts(form).contains(QFileInfo(entry.file).fileName()));

        QTest::mouseClick(Controls(form).btnLoad, Qt::LeftButton);
        EXPECT_TRUE(program.boxes.shown.empty()) << program.boxes.shown.front().text.toStdString();
        EXPECT_EQ(program.ReadFile(entry.file), ReadAll(QDir(catalogueRoot).filePath(entry.published)));

        QTest::mouseClick(Controls(form).btnCheck, Qt::LeftButton);
        EXPECT_EQ(Controls(form).lblStatus->text(), Text("Status: update is not required"));
        EXPECT_TRUE(RowTexts(form).isEmpty()) << RowTexts(form).join(u' ').toStdString();
        EXPECT_FALSE(Controls(form).btnLoad->isEnabled());
    }
}
