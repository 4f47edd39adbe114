/*
 * Joins a program and its arguments into one line of text, quoting each piece unless IsNumber
 * finds nothing but digits in it.
 */
#include "CommandLine.h"

namespace varnix {

namespace {
bool IsNumber(const QString &argument)
{
    // An empty argument has to be quoted as "", or it would vanish between the spaces.
    if (argument.isEmpty())
        return false;
    for (const QChar character : argument)
        if (character < u'0' || character > u'9')
            return false;
    return true;
}

QString Quoted(const QString &text) { return u'"' + text + u'"'; }
} // namespace

QString WindowsCommandLine(const QString &program, const QStringList &arguments)
{
    QString line = Quoted(program);
    for (const QString &argument : arguments)
        line += u' ' + (IsNumber(argument) ? argument : Quoted(argument));
    return line;
}

} // namespace varnix
