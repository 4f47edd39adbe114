/*
 * Checks that FileSignatureValid accepts a file only with a signature made over its exact bytes by
 * the matching key. The first test signs with keys made in memory and changes one thing at a time;
 * the second makes its keys and signature with the real signing tool, so that what the tool writes
 * and what the updater reads stay in step.
 */
#include "selfupdate/BuildSignature.h"
#include "SelfUpdateSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
// Returns the full path. The file is closed when the function returns, so the content is on disk
// before the caller checks it.
QString WriteFile(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
}
} // namespace

TEST(BuildSignature, AcceptsOnlyTheOwnersSignatureOfThisVeryFile)
{
    QTemporaryDir folder;
    const QByteArray build = "new build bytes";
    const QString path = WriteFile(folder, QStringLiteral("build"), build);
    const test::TestSigningKey owner;
    const test::TestSigningKey stranger;
    const QString good = owner.Sign(build);
    struct Case {
        const char *name;
        QString signature;
        QString key;
        bool valid;
    };
    // The first row is the valid one, and each other row spoils a single part of it. Cut to 40
    // characters, the base64 signature decodes to 30 bytes instead of 64; cut to 20, the key
    // decodes to 15 instead of 32.
    const Case cases[] = {
        {"owner's signature", good, owner.PublicKey(), true},
        {"signature of another file", owner.Sign("update helper bytes"), owner.PublicKey(), false},
        {"signed by another key", stranger.Sign(build), owner.PublicKey(), false},
        {"checked against another key", good, stranger.PublicKey(), false},
        {"no signature", QString(), owner.PublicKey(), false},
        {"not base64", QStringLiteral("!!") + good.mid(2), owner.PublicKey(), false},
        {"signature cut short", good.left(40), owner.PublicKey(), false},
        {"malformed key", good, owner.PublicKey().left(20), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileSignatureValid(path, c.signature, c.key), c.valid) << c.name;
    // A file that cannot be read counts as not valid, even with a good signature and key.
    EXPECT_FALSE(FileSignatureValid(folder.filePath(QStringLiteral("missing")), good, owner.PublicKey()));
}

TEST(BuildSignature, TheSigningToolsKeysAndSignaturesVerify)
{
    QTemporaryDir folder;
    const QString path = WriteFile(folder, QStringLiteral("build"), "a build to publish");
    const QString publicFile = folder.filePath(QStringLiteral("public.key"));
    const QString secretFile = folder.filePath(QStringLiteral("secret.key"));
    // Runs the signing tool, expects success and returns its output without the line end. For
    // "sign" that is the base64 signature.
    auto run = [](const QStringList &arguments) {
        QProcess tool;
        tool.start(QStringLiteral(VARNIX_SIGN_FILE), arguments);
        EXPECT_TRUE(tool.waitForFinished());
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return QString::fromLatin1(tool.readAllStandardOutput().trimmed());
    };
    // Has to come first: it writes the secret key that "sign" reads.
    run({QStringLiteral("keygen"), publicFile, secretFile});
    const QString signature = run({QStringLiteral("sign"), secretFile, path});

    // The tool must leave the secret key unreadable for the group and for others.
    EXPECT_EQ(QFile::permissions(secretFile) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QFile publicKey(publicFile);
    ASSERT_TRUE(publicKey.open(QIODevice::ReadOnly));
    EXPECT_TRUE(FileSignatureValid(path, signature, QString::fromLatin1(publicKey.readAll().trimmed())));
}
