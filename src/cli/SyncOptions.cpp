/*
 * Turns the arguments of varnix-sync into TSyncOptions, or into text for the caller to print.
 * ParseSyncCommandLine lets the Qt parser split the arguments, answers requests for help and
 * version, has Fault test the command, its product and the time-out, and only then fills in the
 * options. Nothing here prints, exits or looks whether the product or the folder exists.
 */
#include "cli/SyncOptions.h"

#include "Version.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace varnix {

namespace {
constexpr int LongestTimeoutSeconds = 3600;

// Keeps the parser and its options together, so that Fault and ParseSyncCommandLine can look
// values up by member. The parser must stay declared first: the initialisers of help and version
// already call it.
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
    QCommandLineOption verify{
        QStringLiteral("verify"),
        QStringLiteral("Read every file, trusting nothing remembered from earlier checks.")};
    QCommandLineOption timeout{
        QStringLiteral("timeout"),
        QStringLiteral("Seconds a server may send nothing before a transfer fails (default "
                       "30)."),
        QStringLiteral("seconds"), QStringLiteral("30")};
    QCommandLineOption limitRate{
        QStringLiteral("limit-rate"),
        QStringLiteral("The most bytes a second all downloads together receive, such as 500K or 2M "
                       "(default: the preferences file's, else no limit)."),
        QStringLiteral("rate")};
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
        // help and version are left out because addHelpOption and addVersionOption have registered
        // them already.
        parser.addOptions({dir, all, json, quiet, verify, timeout, limitRate});
        parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("products, check or update."));
        parser.addPositionalArgument(QStringLiteral("product"),
                                     QStringLiteral("A product's name exactly as the selector shows it."),
                                     QStringLiteral("[product]"));
    }
};

// Names match exactly, case included, so "Check" is unknown.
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
    // The first fault found is the one told. This test has to lead, since the next ones read
    // positional[0].
    if (positional.isEmpty())
        return QStringLiteral("Name a command: products, check or update.");
    const auto command = CommandNamed(positional[0]);
    if (!command)
        return QStringLiteral("Unknown command \"%1\"; the commands are products, check and update.")
            .arg(positional[0]);
    // The command itself counts: check and update want 2, so in "check A B" the unexpected
    // argument is positional[2], B.
    const int wanted = *command == TSyncCommand::Products ? 1 : 2;
    if (positional.size() < wanted)
        return QStringLiteral("Name the product to %1.").arg(positional[0]);
    if (positional.size() > wanted)
        return QStringLiteral("Unexpected argument \"%1\".").arg(positional[wanted]);
    bool number = false;
    // The default "30" comes through here too. Text that is no whole number leaves the flag false
    // and is refused like a value out of range.
    timeoutSeconds = sync.parser.value(sync.timeout).toInt(&number);
    if (!number || timeoutSeconds < 1 || timeoutSeconds > LongestTimeoutSeconds)
        return QStringLiteral("--timeout takes a whole number of seconds from 1 to %1.")
            .arg(LongestTimeoutSeconds);
    return {};
}
} // namespace

// A closing K, M or G, in either case, sets the unit and the rest is read as a decimal number:
// "500K" gives 500 * 1024 = 512000, "1.5M" gives 1572864. A fraction of a byte is dropped.
std::optional<qint64> ParseRate(const QString &text)
{
    const QString rate = text.trimmed();
    qint64 unit = 1;
    qsizetype digits = rate.size();
    // An empty text has no last character to look at; it fails as a number below, as does a lone
    // "K".
    if (!rate.isEmpty()) {
        const QChar last = rate.back().toUpper();
        if (last == u'K' || last == u'M' || last == u'G') {
            unit = last == u'K' ? 1024 : last == u'M' ? 1024 * 1024 : 1024 * 1024 * 1024;
            --digits;
        }
    }
    bool number = false;
    const double amount = rate.first(digits).toDouble(&number);
    constexpr double Largest = 1e15;
    // The limit applies after the unit, so "1000000G", about 1.07e15 bytes, is refused.
    if (!number || amount < 0 || amount * static_cast<double>(unit) > Largest)
        return std::nullopt;
    return static_cast<qint64>(amount * static_cast<double>(unit));
}

TParsedCommandLine ParseSyncCommandLine(const QStringList &arguments, const QString &programFolder)
{
    TSyncParser sync;
    // parse() only reports an error, where process() would print it and end the program.
    if (!sync.parser.parse(arguments))
        return {std::nullopt, sync.parser.errorText()};
    // Answered before Fault is asked, so that --help works without a command.
    if (sync.parser.isSet(sync.help))
        return {std::nullopt, sync.parser.helpText(), true};
    if (sync.parser.isSet(sync.version))
        return {std::nullopt, QStringLiteral("varnix-sync %1\n").arg(QStringLiteral(VARNIX_VERSION)), true};
    const QStringList positional = sync.parser.positionalArguments();
    int timeoutSeconds = 0;
    if (const QString fault = Fault(sync, positional, timeoutSeconds); !fault.isEmpty())
        return {std::nullopt, fault};
    TSyncOptions options;
    // Fault has accepted this name, so the optional holds a value.
    options.command = *CommandNamed(positional[0]);
    options.product = positional.value(1);
    // Made absolute now, while the current folder is still the one the path was typed in; running
    // the command makes the program folder current.
    options.programFolder =
        QFileInfo(sync.parser.isSet(sync.dir) ? sync.parser.value(sync.dir) : programFolder)
            .absoluteFilePath();
    options.all = sync.parser.isSet(sync.all);
    options.json = sync.parser.isSet(sync.json);
    options.quiet = sync.parser.isSet(sync.quiet);
    options.verify = sync.parser.isSet(sync.verify);
    options.timeoutSeconds = timeoutSeconds;
    // Without the option limitRate stays empty and the preferences file decides; "0" is a given
    // rate and means no limit.
    if (sync.parser.isSet(sync.limitRate)) {
        options.limitRate = ParseRate(sync.parser.value(sync.limitRate));
        if (!options.limitRate)
            return {std::nullopt,
                    QStringLiteral("--limit-rate takes bytes a second, such as 500K, 2M or 0.")};
    }
    return {options, {}};
}

} // namespace varnix
