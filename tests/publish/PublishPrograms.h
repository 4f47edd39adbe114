#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace varnix::test {

// How a program run by a test ended: its exit code (-1 when it did not end
// by itself) and its two outputs.
struct ProgramRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs a program to its end, with variables ("NAME=value") added to the
// test's environment.
ProgramRun RunProgram(const QString &program, const QStringList &arguments,
                      const QStringList &environment = {});

// Runs varnix-publish.
ProgramRun Publish(const QStringList &arguments);

// Writes a file, making its folders.
void WriteFile(const QString &path, const QByteArray &content);

// A file's content, or "<missing>".
QByteArray ReadFile(const QString &path);

} // namespace varnix::test
