/*
 * Turns the command line of varnix-publish into one call of PublishManifest or CheckManifest, and
 * the result into printed lines and an exit code. RunPublishCommand parses, answers help and
 * version, picks the command and hands the two paths to Verify or Publish. Wrong usage is reported
 * through Fail with code 2 before any file is changed. A TError from the work below is caught in
 * one place and gives 1, the same code as differences found by verify.
 */
#include "PublishCommand.h"

#include "ManifestCheck.h"
#include "ManifestPublisher.h"
#include "platform/TError.h"
#include "transfer/DownloadJobs.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace varnix {

namespace {
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Usage = 2;
// 100 years of 365 days; --expires still accepts this number itself.
constexpr int LongestExpiryDays = 36500;

const QString Description = QStringLiteral(
    "Brings a manifest up to date with its release folder: the hash text, size and sha256 of every file in "
    "its entry, new files added, and signs it.\n\n"
    "  varnix-publish [catalogue] [options] RELEASE_FOLDER MANIFEST\n"
    "      RELEASE_FOLDER is laid out as the program folder; the updater's build and its helper at the top.\n"
    "  varnix-publish bot|supplement [options] RELEASE_FOLDER MANIFEST\n"
    "      RELEASE_FOLDER holds one folder per language edition (en, ru, ...), each laid out as the\n"
    "      program folder.\n"
    "  varnix-publish verify [--public-key KEY] RELEASE_FOLDER MANIFEST\n"
    "      Lists every difference between the manifest and the folder; exit 1 when there is one.");

// Holds the parser together with its option objects, so that Verify and Publish ask for values by
// member instead of by name. parser must stay declared before help and version: they are
// initialised by calls on it, and members are built in the order they are declared.
struct TPublishParser {
    QCommandLineParser parser;
    QCommandLineOption product{QStringLiteral("product"),
                               QStringLiteral("Catalogue product that new files join; needed to make a new "
                                              "catalogue."),
                               QStringLiteral("NAME")};
    QCommandLineOption prune{QStringLiteral("prune"), QStringLiteral("Drop entries whose files are gone.")};
    QCommandLineOption sign{QStringLiteral("sign"), QStringLiteral("Sign with this minisign secret key."),
                            QStringLiteral("SECRET_KEY")};
    QCommandLineOption passwordFile{QStringLiteral("password-file"),
                                    QStringLiteral("The secret key's password, on the file's first line "
                                                   "(default: asked on the terminal)."),
                                    QStringLiteral("FILE")};
    QCommandLineOption expires{
        QStringLiteral("expires"),
        QStringLiteral("The signed manifest stops being current after this many days."),
        QStringLiteral("DAYS")};
    QCommandLineOption urlPrefix{
        QStringLiteral("url-prefix"),
        QStringLiteral("What a new file's url starts with (default \"/\"; none for the "
                       "bot manifest, whose urls are below its folder)."),
        QStringLiteral("PREFIX")};
    QCommandLineOption chunks{
        QStringLiteral("chunks"),
        QStringLiteral("Also publish every file into this chunk store, so that updaters fetch only the "
                       "chunks that changed; with --prune, the store loses what the manifest no longer "
                       "names."),
        QStringLiteral("STORE_FOLDER")};
    QCommandLineOption chunkUrlPrefix{
        QStringLiteral("chunk-url-prefix"),
        QStringLiteral("The chunk store's url on the manifest's host (default: its place below the "
                       "manifest's folder)."),
        QStringLiteral("PREFIX")};
    QCommandLineOption publicKey{
        QStringLiteral("public-key"),
        QStringLiteral("verify: the minisign public key (its RW... line, or its file) "
                       "the signature must verify with."),
        QStringLiteral("KEY")};
    // These two are registered with the parser by the calls that make them, so they are not in the
    // list given to addOptions.
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    TPublishParser()
    {
        parser.setApplicationDescription(Description);
        // An option declared above but not listed here would stay unknown to the parser, and
        // giving it on the command line would be an error.
        parser.addOptions(
            {product, prune, sign, passwordFile, expires, urlPrefix, chunks, chunkUrlPrefix, publicKey});
        parser.addPositionalArgument(QStringLiteral("command"),
                                     QStringLiteral("catalogue (the default), bot, supplement or verify."),
                                     QStringLiteral("[command]"));
        parser.addPositionalArgument(QStringLiteral("RELEASE_FOLDER"),
                                     QStringLiteral("The files to publish."));
        parser.addPositionalArgument(QStringLiteral("MANIFEST"), QStringLiteral("The manifest to update."));
    }
};

void PrintLines(const QStringList &lines, std::FILE *stream = stdout)
{
    for (const QString &line : lines)
        std::fprintf(stream, "%s\n", line.toUtf8().constData());
}

void PrintList(const char *title, const QStringList &names)
{
    // The title goes before each name: "added" with the names a and b prints "added a" and "added
    // b". An empty list prints nothing, not even its title.
    for (const QString &name : names)
        std::printf("%s %s\n", title, name.toUtf8().constData());
}

// Returns the code it is given, so that a caller can report and leave in one statement. The
// message goes to stderr, which keeps stdout for the results.
int Fail(const QString &text, int code)
{
    std::fprintf(stderr, "varnix-publish: %s\n", text.toUtf8().constData());
    if (code == Usage)
        std::fputs("Try \"varnix-publish --help\".\n", stderr);
    return code;
}

std::optional<TManifestKind> KindNamed(const QString &name)
{
    // The commands are spelled as ManifestKindName spells the kinds, and a new kind has to join
    // this list to become a command. "verify" is no kind, so RunPublishCommand handles it before
    // asking here.
    for (const TManifestKind kind :
         {TManifestKind::Catalogue, TManifestKind::Bot, TManifestKind::Supplement}) {
        if (ManifestKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

int Verify(const TPublishParser &publish, const QStringList &arguments)
{
    // RunPublishCommand has made sure of exactly two arguments, the release folder and then the
    // manifest. Without --public-key none is passed, which skips the signature check.
    const QStringList differences = CheckManifest(arguments[0], arguments[1],
                                                  publish.parser.isSet(publish.publicKey)
                                                      ? std::optional(publish.parser.value(publish.publicKey))
                                                      : std::nullopt);
    PrintLines(differences);
    return differences.isEmpty() ? Done : Failed;
}

// Checks and translates the options before it calls PublishManifest, so a usage error leaves the
// manifest, its signature and the store untouched.
int Publish(const TPublishParser &publish, TManifestKind kind, const QStringList &arguments)
{
    const QCommandLineParser &parser = publish.parser;
    TPublicationRequest request{parser.value(publish.product), parser.isSet(publish.prune), std::nullopt};
    // isSet tells a prefix given as empty from none given: the empty one is used as it is, while
    // none leaves the kind's default.
    if (parser.isSet(publish.urlPrefix))
        request.urlPrefix = parser.value(publish.urlPrefix);
    if (parser.isSet(publish.chunks)) {
        const QString store = parser.value(publish.chunks);
        std::optional<QString> storeUrl = ChunkStoreUrl(kind, arguments[1], store);
        // A prefix from the command line wins over the derived url, and it is what makes a store
        // outside the manifest's folder possible.
        if (parser.isSet(publish.chunkUrlPrefix))
            storeUrl = parser.value(publish.chunkUrlPrefix);
        if (!storeUrl)
            return Fail(
                QStringLiteral("The chunk store is not below the manifest's folder; give its url with "
                               "--chunk-url-prefix."),
                Usage);
        // TChunkPublishing needs its url to end in a slash, so "/chunks" becomes "/chunks/".
        if (!storeUrl->endsWith(u'/'))
            *storeUrl += u'/';
        request.chunks = TChunkPublishing{store, *storeUrl};
    } else if (parser.isSet(publish.chunkUrlPrefix)) {
        return Fail(QStringLiteral("--chunk-url-prefix goes with --chunks."), Usage);
    }
    std::optional<TSigning> signing;
    // The password file is an empty string when its option is not set, which MinisignSignature
    // takes as leaving the question to the terminal.
    if (parser.isSet(publish.sign))
        signing = TSigning{{parser.value(publish.sign), parser.value(publish.passwordFile)}, std::nullopt};
    if (parser.isSet(publish.expires)) {
        bool number = false;
        const int days = parser.value(publish.expires).toInt(&number);
        // signing is tested here so that the assignment below never reaches into an empty
        // optional. Text such as "30d" leaves number false; 0 and 36501 are refused, 1 and 36500
        // accepted.
        if (!signing || !number || days < 1 || days > LongestExpiryDays)
            return Fail(QStringLiteral("--expires takes a whole number of days from 1 to %1, with --sign.")
                            .arg(LongestExpiryDays),
                        Usage);
        signing->expiresDays = days;
    }
    if (kind != TManifestKind::Catalogue && parser.isSet(publish.product))
        return Fail(QStringLiteral("--product names a catalogue product; the %1 manifest's products are its "
                                   "edition folders.")
                        .arg(ManifestKindName(kind)),
                    Usage);
    const TPublicationReport report = PublishManifest(kind, arguments[0], arguments[1], request, signing);
    PrintList("updated", report.updated);
    PrintList("added", report.added);
    PrintList("pruned", report.pruned);
    PrintList("missing (kept; --prune drops it)", report.missing);
    PrintList("left out (no entry; --product adds it)", report.leftOut);
    if (request.chunks) {
        // The casts match %lld whatever the width of qsizetype on the platform, and the C locale
        // keeps the size from following the machine's language settings.
        std::printf("chunk store: %lld new chunk(s), %s, %lld new index(es)\n",
                    static_cast<long long>(report.newChunks),
                    FormatSize(report.newChunkBytes, QLocale::c()).toUtf8().constData(),
                    static_cast<long long>(report.newIndexes));
        if (request.prune)
            std::printf("chunk store: %lld chunk(s) and %lld index(es) pruned\n",
                        static_cast<long long>(report.prunedChunks),
                        static_cast<long long>(report.prunedIndexes));
    }
    return Done;
}
} // namespace

int RunPublishCommand(const QStringList &arguments)
{
    TPublishParser publish;
    // parse, unlike process, neither prints nor exits, so errors, --help and --version are
    // answered here. It expects the program's name as the first argument.
    if (!publish.parser.parse(arguments))
        return Fail(publish.parser.errorText(), Usage);
    if (publish.parser.isSet(publish.help)) {
        std::fputs(publish.parser.helpText().toUtf8().constData(), stdout);
        return Done;
    }
    if (publish.parser.isSet(publish.version)) {
        std::printf("varnix-publish %s\n", QCoreApplication::applicationVersion().toUtf8().constData());
        return Done;
    }
    QStringList positional = publish.parser.positionalArguments();
    QString command = QStringLiteral("catalogue");
    // With three arguments the first is the command: "bot release manifest.xml" leaves the last
    // two, while two alone mean a catalogue. Any other count, even a lone command name, ends in
    // the usage error below.
    if (positional.size() == 3)
        command = positional.takeFirst();
    if (positional.size() != 2)
        return Fail(QStringLiteral("Name the release folder and the manifest."), Usage);
    try {
        if (command == QStringLiteral("verify"))
            return Verify(publish, positional);
        if (const std::optional<TManifestKind> kind = KindNamed(command))
            return Publish(publish, *kind, positional);
        return Fail(QStringLiteral("Unknown command \"%1\"; the commands are catalogue, bot, supplement and "
                                   "verify.")
                        .arg(command),
                    Usage);
    } catch (const TError &error) {
        return Fail(error.Message(), Failed);
    }
}

} // namespace varnix
