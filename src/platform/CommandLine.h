#pragma once
#include <QString>
#include <QStringList>

namespace varnix {

// The command line that a program started on Windows reads: the program and
// every argument in double quotes, except an argument made only of digits
// (a process id), which goes bare; single spaces between them. Nothing is
// escaped: a Windows path cannot hold a double quote.
QString WindowsCommandLine(const QString &program, const QStringList &arguments);

} // namespace varnix
