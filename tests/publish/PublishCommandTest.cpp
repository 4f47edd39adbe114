/*
 * Runs the varnix programs as child processes and checks what a maker sees on the command line:
 * the exit code, the lines printed and the files left behind. Each test that publishes lays out a
 * release folder and a manifest path in temporary folders, calls Publish and then looks at the
 * result. Exit code 0 means done, 1 that the work or a check failed, and 2 that the arguments were
 * refused. Keys come from MinisignKey, so signatures are made and checked with real minisign keys.
 */
#include "PublishPrograms.h"
#include "Version.h"
#include "support/MinisignKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
TEST(PublishCommand, PublishesSignsAndReportsFromTheCommandLine)
{
    QTemporaryDir release;
    QTemporaryDir site;
    const test::MinisignKey maker;
    // The release holds a.dll, which the manifest lacks, and the manifest lists gone.dll, which
    // the release lacks. One run with --prune must therefore report one addition and one removal,
    // in that order.
    WriteFile(release.filePath(QStringLiteral("a.dll")), "a");
    const QString manifest = site.filePath(QStringLiteral("updater.xml"));
    WriteFile(manifest, "<Catalogue><Products><P language=\"en\" name=\"A\" info=\"\">"
                        "<F save=\"gone.dll\" hash=\"1\" url=\"/gone.dll\"/></P></Products></Catalogue>");

    const ProgramRun run =
        Publish({QStringLiteral("--product"), QStringLiteral("A"), QStringLiteral("--prune"),
                 QStringLiteral("--sign"), maker.SecretKeyFile(), release.path(), manifest});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, QStringLiteral("added a.dll\npruned gone.dll\n"));
    // minisign itself checks the signature, so the test does not rest on the program's own verify
    // command. With no signature file named, minisign looks for the manifest's name with .minisig
    // added.
    EXPECT_TRUE(test::RunMinisign(
        {QStringLiteral("-V"), QStringLiteral("-P"), maker.PublicKeyLine(), QStringLiteral("-m"), manifest}));

    // Without --product a new manifest would have no product to put the files in, so the run fails
    // and names the missing manifest.
    const ProgramRun missing = Publish({release.path(), site.filePath(QStringLiteral("none.xml"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errors,
              QStringLiteral("varnix-publish: There is no manifest \"%1\"; name the product its "
                             "files join with --product to make it.\n")
                  .arg(site.filePath(QStringLiteral("none.xml"))));

    // Four refusals: the manifest path left out, a third path-like word in front, --expires
    // without --sign, and --product together with the bot command.
    for (const QStringList &wrong :
         {QStringList{release.path()}, QStringList{QStringLiteral("publish"), release.path(), manifest},
          QStringList{QStringLiteral("--expires"), QStringLiteral("7"), release.path(), manifest},
          QStringList{QStringLiteral("bot"), QStringLiteral("--product"), QStringLiteral("A"), release.path(),
                      manifest}}) {
        const ProgramRun refused = Publish(wrong);
        EXPECT_EQ(refused.exitCode, 2) << wrong.join(u' ').toStdString();
        // Only the closing hint is compared, so the reason printed before it may differ from case
        // to case.
        EXPECT_TRUE(refused.errors.endsWith(QStringLiteral("Try \"varnix-publish --help\".\n")));
    }
}

TEST(PublishCommand, EveryProgramSaysItsVersion)
{
    // Each pair holds the path of a built program and the name it must print in front of the
    // version.
    for (const auto &[program, name] :
         {std::pair{VARNIX_PUBLISH_PROGRAM, "varnix-publish"}, std::pair{VARNIX_SYNC_PROGRAM, "varnix-sync"},
          std::pair{VARNIX_HELPER_PROGRAM, "varnix-update-helper"}}) {
        const ProgramRun run = RunProgram(QString::fromUtf8(program), {QStringLiteral("--version")});
        EXPECT_EQ(run.exitCode, 0) << name;
        EXPECT_EQ(run.output, QString::fromUtf8(name) + QStringLiteral(" " VARNIX_VERSION "\n"));
    }
}

// A key with a password, as minisign makes it: without a terminal the
// password comes only from --password-file, and a wrong one writes nothing.
TEST(PublishCommand, AKeyWithAPasswordSignsOnlyWithThePasswordFromItsFile)
{
    QTemporaryDir folder;
    const test::MinisignKey maker("maker's secret");
    ASSERT_FALSE(maker.PublicKeyLine().isEmpty());
    const QString key = maker.SecretKeyFile();
    // The release is a subfolder, so the manifest and the password file written beside it are not
    // part of what gets published.
    WriteFile(folder.filePath(QStringLiteral("release/a.dll")), "a");
    const QString release = folder.filePath(QStringLiteral("release"));
    const QString manifest = folder.filePath(QStringLiteral("updater.xml"));
    const auto publish = [&](const QByteArray &password) {
        QStringList arguments{QStringLiteral("--product"), QStringLiteral("A"), QStringLiteral("--sign"),
                              key};
        // A null password, as from publish({}), leaves the option out altogether; an empty but
        // non-null one would still write the file and pass it.
        if (!password.isNull()) {
            WriteFile(folder.filePath(QStringLiteral("password")), password);
            arguments << QStringLiteral("--password-file") << folder.filePath(QStringLiteral("password"));
        }
        return Publish(arguments << release << manifest);
    };

    const ProgramRun asked = publish({});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_EQ(asked.errors,
              QStringLiteral("varnix-publish: The key %1 has a password and there is no terminal "
                             "to ask for it; give it with --password-file.\n")
                  .arg(key));
    const ProgramRun wrong = publish("another\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.errors.contains(QStringLiteral("minisign did not sign the manifest with the key")))
        << qPrintable(wrong.errors);
    // Neither failed run may leave an unsigned manifest behind.
    EXPECT_FALSE(QFileInfo::exists(manifest));

    // The key was made without a line end, yet the file has one: the newline must not count as
    // part of the password.
    ASSERT_EQ(publish("maker's secret\n").exitCode, 0);
    EXPECT_EQ(Publish({QStringLiteral("verify"), QStringLiteral("--public-key"), maker.PublicKeyLine(),
                       release, manifest})
                  .exitCode,
              0);
}

TEST(PublishCommand, VerifyChecksTheSignatureWithThePublicKey)
{
    QTemporaryDir folder;
    const test::MinisignKey maker;
    const test::MinisignKey other;
    WriteFile(folder.filePath(QStringLiteral("release/a.dll")), "a");
    const QString release = folder.filePath(QStringLiteral("release"));
    const QString manifest = folder.filePath(QStringLiteral("updater.xml"));
    ASSERT_EQ(
        Publish({QStringLiteral("--product"), QStringLiteral("A"), QStringLiteral("--sign"),
                 maker.SecretKeyFile(), QStringLiteral("--expires"), QStringLiteral("2"), release, manifest})
            .exitCode,
        0);
    const auto verify = [&](const QString &publicKey) {
        return Publish(
            {QStringLiteral("verify"), QStringLiteral("--public-key"), publicKey, release, manifest});
    };
    // The good check comes first, because the manifest is edited further down and would no longer
    // verify.
    EXPECT_EQ(verify(maker.PublicKeyLine()).exitCode, 0);
    const ProgramRun otherKey = verify(other.PublicKeyLine());
    EXPECT_EQ(otherKey.exitCode, 1);
    // The exit code is 1 for a foreign key and for a changed manifest alike; only the line on
    // standard output tells them apart.
    EXPECT_EQ(otherKey.output, QStringLiteral("signature: made with another key\n"));
    // One letter of the product name changes while the release files and the signature stay as
    // they were, so only the signature can fail.
    WriteFile(manifest, ReadFile(manifest).replace("name=\"A\"", "name=\"B\""));
    const ProgramRun changed = verify(maker.PublicKeyLine());
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_EQ(changed.output,
              QStringLiteral("signature: does not verify; the manifest changed after signing\n"));
}
} // namespace
