#include "support/MinisignKey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
struct TRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

TRun Publish(const QStringList &arguments)
{
    QProcess program;
    program.start(QStringLiteral(VARNIX_PUBLISH_PROGRAM), arguments);
    program.waitForFinished(30000);
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
            QString::fromUtf8(program.readAllStandardError())};
}

void WriteAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(PublishCommand, PublishesSignsAndReportsFromTheCommandLine)
{
    QTemporaryDir release;
    QTemporaryDir site;
    const test::MinisignKey maker;
    WriteAll(release.filePath(QStringLiteral("a.dll")), "a");
    const QString manifest = site.filePath(QStringLiteral("updater.xml"));
    WriteAll(manifest, "<Catalogue><Products><P language=\"en\" name=\"A\" info=\"\">"
                       "<F save=\"gone.dll\" hash=\"1\" url=\"/gone.dll\"/></P></Products></Catalogue>");

    const TRun run = Publish({QStringLiteral("--product"), QStringLiteral("A"), QStringLiteral("--prune"),
                              QStringLiteral("--sign"), maker.SecretKeyFile(), release.path(), manifest});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, QStringLiteral("added a.dll\npruned gone.dll\n"));
    EXPECT_TRUE(test::RunMinisign(
        {QStringLiteral("-V"), QStringLiteral("-P"), maker.PublicKeyLine(), QStringLiteral("-m"), manifest}));

    const TRun missing = Publish({release.path(), site.filePath(QStringLiteral("none.xml"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(
        missing.errors.startsWith(QStringLiteral("varnix-publish: The manifest \"%1\" cannot be read: ")
                                      .arg(site.filePath(QStringLiteral("none.xml")))))
        << missing.errors.toStdString();

    EXPECT_EQ(Publish({release.path()}).exitCode, 2);
}
} // namespace
