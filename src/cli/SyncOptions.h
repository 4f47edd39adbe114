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
    int timeoutSeconds = 30; // without a byte before a transfer fails
};

// The options, or the text to print instead: the help or the version
// (asked for, `help` set) or what is wrong with the command line.
struct TParsedCommandLine {
    std::optional<TSyncOptions> options;
    QString text;
    bool help = false;
};

// `programFolder` is the folder taken when --dir is not given.
TParsedCommandLine ParseSyncCommandLine(const QStringList &arguments, const QString &programFolder);

} // namespace varnix
