#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace varnix {

enum class TSyncCommand { Products, Check, Update };

// What a command line of varnix-sync asks for.
struct TSyncOptions {
    TSyncCommand command = TSyncCommand::Products;
    QString product;         // the selector's text; check and update only
    QString programFolder;   // absolute
    bool all = false;        // files on the ignore list count too
    bool json = false;       // one JSON object per line
    bool quiet = false;      // no progress and no notices
    bool verify = false;     // every file read, nothing taken from memory
    int timeoutSeconds = 30; // without a byte before a transfer fails
    // Bytes a second for all downloads together (0: none); none given: the
    // preferences file's.
    std::optional<qint64> limitRate = std::nullopt;
};

// The options, or the text to print instead: the help or the version
// (asked for, `help` set) or what is wrong with the command line.
struct TParsedCommandLine {
    std::optional<TSyncOptions> options;
    QString text;
    bool help = false;
};

// A rate as curl spells it: bytes a second, or K, M or G of them (powers
// of 1024), such as "500K" or "2M"; none when it is no such rate.
std::optional<qint64> ParseRate(const QString &text);

// `programFolder` is the folder taken when --dir is not given.
TParsedCommandLine ParseSyncCommandLine(const QStringList &arguments, const QString &programFolder);

} // namespace varnix
