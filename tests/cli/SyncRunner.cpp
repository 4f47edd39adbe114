/*
 * Runs the program as a child process and collects what it leaves. The public switches are read
 * when the child starts, so a test sets them before that. Both outputs go to files in a temporary
 * folder rather than to a terminal, and are read once the child has ended or been killed.
 */
#include "SyncRunner.h"

#include "support/ClosedPort.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace varnix::test {

namespace {
// A file that cannot be opened reads as empty text, the same as a run that printed nothing.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

std::vector<QJsonObject> SyncResult::JsonLines() const
{
    std::vector<QJsonObject> objects;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        // A bad line fails the test but does not end the loop: it adds an empty object, so the
        // objects keep the order and number of the non-empty lines.
        EXPECT_TRUE(document.isObject()) << line.toStdString() << ": " << error.errorString().toStdString();
        objects.push_back(document.object());
    }
    return objects;
}

SyncResult SyncRunner::Run(const QStringList &arguments)
{
    Start(arguments);
    return Finish();
}

void SyncRunner::Start(const QStringList &arguments)
{
    QStringList all = arguments;
    if (namesFolder)
        all << QStringLiteral("--dir") << FServers.program.Folder();
    const ChildSetup setup{
        FOutputs.filePath(QStringLiteral("output")),
        FOutputs.filePath(QStringLiteral("errors")),
        {QStringLiteral("VARNIX_CATALOGUE_HOST=") + (catalogueUp ? FServers.catalogue.Host() : ClosedHost()),
         QStringLiteral("VARNIX_BOT_HOST=") + (botUp ? FServers.bot.Host() : ClosedHost())}};
    ASSERT_TRUE(FChild.Start(program, all, setup));
}

SyncResult SyncRunner::Finish(int timeoutMs)
{
    SyncResult result;
    result.exitCode = FChild.WaitForExit(timeoutMs);
    // Comes after the exit code is taken, so a child that ran out of time keeps having none, and
    // before the outputs are read, so that it no longer writes to them.
    FChild.Kill();
    result.output = ReadText(FOutputs.filePath(QStringLiteral("output")));
    result.errors = ReadText(FOutputs.filePath(QStringLiteral("errors")));
    return result;
}

QStringList PartFilesBelow(const QString &folder)
{
    QStringList parts;
    QDirIterator files(folder, {QStringLiteral("*.download-part")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        parts << files.next();
    return parts;
}

} // namespace varnix::test
