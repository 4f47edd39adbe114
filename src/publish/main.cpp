// varnix-publish: the maker's tool that brings a catalogue manifest up to
// date with a release folder, and signs it with minisign.
#include "ManifestPublisher.h"
#include "platform/TError.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {
void PrintList(const char *title, const QStringList &paths)
{
    for (const QString &path : paths)
        std::printf("%s %s\n", title, qPrintable(path));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnix-publish"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the hash text and sha256 of every file of the release folder into its entry of the catalogue "
        "manifest, adds new files to a product, and signs the manifest."));
    parser.addHelpOption();
    const QCommandLineOption product(QStringLiteral("product"),
                                     QStringLiteral("Product that new files join."), QStringLiteral("NAME"));
    const QCommandLineOption prune(QStringLiteral("prune"),
                                   QStringLiteral("Drop entries whose files are gone."));
    const QCommandLineOption sign(QStringLiteral("sign"),
                                  QStringLiteral("Sign with this minisign secret key."),
                                  QStringLiteral("SECRET_KEY"));
    const QCommandLineOption urlPrefix(QStringLiteral("url-prefix"),
                                       QStringLiteral("What a new file's url starts with (default \"/\")."),
                                       QStringLiteral("PREFIX"), QStringLiteral("/"));
    parser.addOptions({product, prune, sign, urlPrefix});
    parser.addPositionalArgument(QStringLiteral("RELEASE_FOLDER"),
                                 QStringLiteral("Folder laid out as the program folder."));
    parser.addPositionalArgument(QStringLiteral("MANIFEST"), QStringLiteral("Catalogue manifest to update."));
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }

    try {
        const varnix::TPublicationReport report = varnix::PublishManifest(
            arguments[0], arguments[1], {parser.value(product), parser.isSet(prune), parser.value(urlPrefix)},
            parser.value(sign));
        PrintList("updated", report.updated);
        PrintList("added", report.added);
        PrintList("pruned", report.pruned);
        PrintList("missing (kept; --prune drops it)", report.missing);
        PrintList("left out (no entry; --product adds it)", report.leftOut);
        return 0;
    } catch (const varnix::TError &error) {
        std::fprintf(stderr, "varnix-publish: %s\n", qPrintable(error.Message()));
        return 1;
    }
}
