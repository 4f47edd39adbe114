/*
 * Starts a program, waits for it and hands back its exit code and outputs as one value, and reads
 * and writes the small files the publishing tests work with.
 */
#include "PublishPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace varnix::test {

ProgramRun RunProgram(const QString &program, const QStringList &arguments, const QStringList &environment)
{
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' only: "NAME=a=b" sets NAME to "a=b". A variable that is already set
    // gets the new value.
    for (const QString &variable : environment)
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process.setProcessEnvironment(variables);
    process.start(program, arguments);
    // Waits up to 60 seconds. A program that did not start, crashed or is still running then
    // yields -1, which no expected exit code matches.
    const bool ended = process.waitForFinished(60000);
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ProgramRun Publish(const QStringList &arguments)
{
    return RunProgram(QStringLiteral(VARNIX_PUBLISH_PROGRAM), arguments);
}

void WriteFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace varnix::test
