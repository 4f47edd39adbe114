#pragma once
#include <QString>
#include <cstdio>

class QJsonObject;

namespace varnix {

// Where varnix-sync writes: the command's results on standard output (plain
// lines, or one JSON object per line), progress, notices and errors on
// standard error. On a terminal the progress is one line that redraws
// itself; into a pipe or a file it is plain lines, with no control
// characters at all.
class TSyncReport {
public:
    TSyncReport(bool json, bool quiet);
    TSyncReport(const TSyncReport &) = delete;
    TSyncReport &operator=(const TSyncReport &) = delete;

    bool Json() const { return FJson; }
    bool Quiet() const { return FQuiet; }

    void Result(const QString &line);
    void Result(const QJsonObject &object);
    // Left out with --quiet.
    void Notice(const QString &text);
    void Error(const QString &text);

    // Left out with --quiet. The caller says how often; a terminal's line
    // may be drawn far more often than a log takes lines.
    void Progress(const QString &text);
    // Takes the progress line off the terminal.
    void EndProgress();
    bool ProgressRedraws() const { return FTerminal; }

private:
    void WriteLine(std::FILE *stream, const QString &text);

    const bool FJson;
    const bool FQuiet;
    const bool FTerminal;
    qsizetype FProgressWidth = 0; // characters of the progress line on the screen
};

} // namespace varnix
