#include "cli/SyncReport.h"

#include "platform/Terminal.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace varnix {

TSyncReport::TSyncReport(bool json, bool quiet) : FJson(json), FQuiet(quiet), FTerminal(IsTerminal(stderr)) {}

void TSyncReport::Result(const QString &line) { WriteLine(stdout, line); }

void TSyncReport::Result(const QJsonObject &object)
{
    WriteLine(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

void TSyncReport::Notice(const QString &text)
{
    if (!FQuiet)
        WriteLine(stderr, text);
}

void TSyncReport::Error(const QString &text) { WriteLine(stderr, text); }

void TSyncReport::Progress(const QString &text)
{
    if (FQuiet)
        return;
    if (!FTerminal) {
        WriteLine(stderr, text);
        return;
    }
    // Spaces wipe what a longer line before left; no escape sequence is
    // needed, so any console draws it.
    const QByteArray line = (u'\r' + text.leftJustified(FProgressWidth)).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    FProgressWidth = text.size();
}

void TSyncReport::EndProgress()
{
    if (FProgressWidth == 0)
        return;
    const QByteArray blank = (u'\r' + QString(FProgressWidth, u' ') + u'\r').toUtf8();
    std::fwrite(blank.constData(), 1, static_cast<std::size_t>(blank.size()), stderr);
    FProgressWidth = 0;
}

void TSyncReport::WriteLine(std::FILE *stream, const QString &text)
{
    // The line goes above the progress line, which the next frame redraws.
    EndProgress();
    const QByteArray line = (text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream);
    std::fflush(stream);
}

} // namespace varnix
