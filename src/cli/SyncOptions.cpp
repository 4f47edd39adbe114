#include "cli/SyncOptions.h"

#include "Version.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace varnix {

namespace {
constexpr int LongestTimeoutSeconds = 3600;

struct TSyncParser {
    QCommandLineParser parser;
    QCommandLineOption dir{QStringLiteral("dir"),
                           QStringLiteral("The program folder (default: the folder of this program)."),
                           QStringLiteral("path")};
    QCommandLineOption all{QStringLiteral("all"), QStringLiteral("Count the files on the ignore list too.")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("Write one JSON object per line, and a summary object last.")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("Show no progress and no notices; errors still show.")};
    QCommandLineOption timeout{
        QStringLiteral("timeout"),
        QStringLiteral("Seconds a server may send nothing before a transfer fails (default "
                       "30)."),
        QStringLiteral("seconds"), QStringLiteral("30")};
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    TSyncParser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Keeps the products of a Varnix Updater program folder up to date.\n\n"
                           "Commands:\n"
                           "  products          The products, as the updater's selector lists them.\n"
                           "  check PRODUCT     The files that are missing or differ. Exit 0: up to date,\n"
                           "                    100: updates are available.\n"
                           "  update PRODUCT    Downloads them and checks again. Exit 0: up to date.\n\n"
                           "Other exit codes: 1 failed, 2 wrong command line or unknown product,\n"
                           "3 the program folder is in use by another program, 130 stopped."));
        parser.addOptions({dir, all, json, quiet, timeout});
        parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("products, check or update."));
        parser.addPositionalArgument(QStringLiteral("product"),
                                     QStringLiteral("A product's name exactly as the selector shows it."),
                                     QStringLiteral("[product]"));
    }
};

std::optional<TSyncCommand> CommandNamed(const QString &name)
{
    if (name == QStringLiteral("products"))
        return TSyncCommand::Products;
    if (name == QStringLiteral("check"))
        return TSyncCommand::Check;
    if (name == QStringLiteral("update"))
        return TSyncCommand::Update;
    return std::nullopt;
}

// What is wrong with the options parsed; empty when nothing is.
QString Fault(const TSyncParser &sync, const QStringList &positional, int &timeoutSeconds)
{
    if (positional.isEmpty())
        return QStringLiteral("Name a command: products, check or update.");
    const auto command = CommandNamed(positional[0]);
    if (!command)
        return QStringLiteral("Unknown command \"%1\"; the commands are products, check and update.")
            .arg(positional[0]);
    const int wanted = *command == TSyncCommand::Products ? 1 : 2;
    if (positional.size() < wanted)
        return QStringLiteral("Name the product to %1.").arg(positional[0]);
    if (positional.size() > wanted)
        return QStringLiteral("Unexpected argument \"%1\".").arg(positional[wanted]);
    bool number = false;
    timeoutSeconds = sync.parser.value(sync.timeout).toInt(&number);
    if (!number || timeoutSeconds < 1 || timeoutSeconds > LongestTimeoutSeconds)
        return QStringLiteral("--timeout takes a whole number of seconds from 1 to %1.")
            .arg(LongestTimeoutSeconds);
    return {};
}
} // namespace

TParsedCommandLine ParseSyncCommandLine(const QStringList &arguments, const QString &programFolder)
{
    TSyncParser sync;
    if (!sync.parser.parse(arguments))
        return {std::nullopt, sync.parser.errorText()};
    if (sync.parser.isSet(sync.help))
        return {std::nullopt, sync.parser.helpText(), true};
    if (sync.parser.isSet(sync.version))
        return {std::nullopt, QStringLiteral("varnix-sync %1\n").arg(QStringLiteral(VARNIX_VERSION)), true};
    const QStringList positional = sync.parser.positionalArguments();
    int timeoutSeconds = 0;
    if (const QString fault = Fault(sync, positional, timeoutSeconds); !fault.isEmpty())
        return {std::nullopt, fault};
    TSyncOptions options;
    options.command = *CommandNamed(positional[0]);
    options.product = positional.value(1);
    options.programFolder =
        QFileInfo(sync.parser.isSet(sync.dir) ? sync.parser.value(sync.dir) : programFolder)
            .absoluteFilePath();
    options.all = sync.parser.isSet(sync.all);
    options.json = sync.parser.isSet(sync.json);
    options.quiet = sync.parser.isSet(sync.quiet);
    options.timeoutSeconds = timeoutSeconds;
    return {options, {}};
}

} // namespace varnix
