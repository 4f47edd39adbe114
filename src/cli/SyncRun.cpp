/*
 * Runs one varnix-sync command, from entering the program folder to the exit code. TSync::Run
 * calls RunCommand, which lists, checks or updates; the flows it starts report to FView, and the
 * steps after them read products, failures and byte counts from there. A step that cannot go on
 * throws, and Run turns the exception into an exit code, an outcome and an error text. FSummary
 * gathers fields on the way and is written once, at the end, with --json.
 */
#include "cli/SyncRun.h"

#include "bot/BotFlows.h"
#include "catalogue/CatalogueFlows.h"
#include "catalogue/ProductList.h"
#include "cli/FailurePlace.h"
#include "cli/SyncOptions.h"
#include "cli/SyncReport.h"
#include "cli/TerminalFlowView.h"
#include "language/LanguagePreferences.h"
#include "manifest/BotManifests.h"
#include "manifest/ManifestTrust.h"
#include "manifest/ReadManifests.h"
#include "manifest/ServerDocuments.h"
#include "platform/FolderLock.h"
#include "platform/HttpGet.h"
#include "platform/StopSignals.h"
#include "selfupdate/SelfUpdateFlow.h"
#include "settings/LocalSettingsUnit.h"
#include "transfer/DocumentFetch.h"
#include "transfer/DownloadJobs.h"
#include "transfer/Flow.h"
#include "transfer/ParallelDownloads.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <memory>

namespace varnix {

namespace {
// Every interface language uses the English catalogue, as in the window.
const QString LangId = QStringLiteral("en");

using TProduct = TTerminalFlowView::TProduct;

// Ends a command early: its exit code, the summary's outcome, and what to
// say (nothing when the flow has said it).
struct TSyncEnd {
    int code;
    QString outcome;
    QString error;
};

// The defaults, but for the time-out the command line chose, the rate
// limit it or the preferences file chose, and a stop on Ctrl-C.
TTransferSettings SettingsOf(const TSyncOptions &options)
{
    const std::chrono::seconds timeout(options.timeoutSeconds);
    // A rate of 0 from the command line is a value too, so it overrides a limit in the preferences
    // file. That file is read even when the command line gives a rate, since the argument of
    // value_or is evaluated first.
    const qint64 rate = options.limitRate.value_or(
        ReadLanguagePreferences(PreferencesFile(options.programFolder)).maxDownloadRate);
    return {.timeouts = {timeout, timeout}, .maxDownloadRate = rate, .stopRequested = StopSignalled};
}

// Holds the state of one command and serves a single Run: the summary and the errors only grow.
// The options and the report are kept by reference and must outlive it.
class TSync {
public:
    // Members are initialised in the order they are declared, not the order written here. FFetch
    // is built on FView, and FFlow on both and on the address of FReadManifests, so FFlow has to
    // stay declared after them.
    TSync(const TSyncOptions &options, TSyncReport &report)
        : FOptions(options), FReport(report), FView(report),
          FFetch(FView, SettingsOf(options)), FFlow{FView,
                                                    FFetch,
                                                    TServerHosts::FromBuildAndEnvironment(),
                                                    BuiltInManifestKey(),
                                                    SettingsOf(options),
                                                    &FReadManifests,
                                                    options.verify}
    {
    }
    int Run();

private:
    int RunCommand();
    int ListProducts();
    int Check();
    int Update();
    void OpenProgramFolder();
    void NoticeNewerBuild();
    void LoadProducts();
    TProduct FindProduct();
    // Checks the product; its result is what the command downloads or
    // names. With --all, files on the ignore list count too.
    void CheckProduct(const TProduct &product);
    void DownloadProduct(const TProduct &product);
    void EndFlow();
    TLocalSettings &Settings();
    // A closing sentence; the JSON summary says it instead.
    void Conclude(const QString &text);
    // Shows an error, with the places of a transfer failure.
    void Say(const QString &error);
    // The documents of the product's flows; without a product, of the list.
    void Fetching(const TProduct *product);

    const TSyncOptions &FOptions;
    TSyncReport &FReport;
    TTerminalFlowView FView;
    TDocumentFetch FFetch;
    // A command is one operation: each manifest is fetched once for it.
    TReadManifests FReadManifests;
    const TFlow FFlow;
    TDownloadJobList FJobs;
    // The result of the latest CheckProduct. DownloadProduct works from it, and the second check
    // of an update replaces it.
    TCheckResult FChecked;
    // Empty until a flow first asks for the settings.
    std::unique_ptr<TLocalSettings> FSettings;
    QJsonObject FSummary;
    // What Say has shown, joined by line breaks into the summary's "error".
    QStringList FErrors;
    // Set by Fetching before a flow starts; Say looks for the failing host among these.
    std::vector<TServedDocument> FDocuments;
};

// Maps the ways a command can end to an exit code. TSyncEnd has no base class, so the handler for
// std::exception would not catch it; TFolderBusy has its own handler so that a folder in use keeps
// its own code.
int TSync::Run()
{
    int code = SyncFailed;
    try {
        code = RunCommand();
    } catch (const TSyncEnd &end) {
        code = end.code;
        FSummary.insert(QStringLiteral("outcome"), end.outcome);
        Say(end.error);
    } catch (const TFolderBusy &busy) {
        code = SyncFolderBusy;
        FSummary.insert(QStringLiteral("outcome"), QStringLiteral("busy"));
        Say(busy.Message());
    } catch (const std::exception &error) {
        // A stop can surface as an ordinary exception from whatever was running, so the signal is
        // asked before the error is called a failure. "Stopped." holds no error code or status, so
        // Say asks no host about it.
        const bool stopped = StopSignalled();
        code = stopped ? SyncStopped : SyncFailed;
        FSummary.insert(QStringLiteral("outcome"),
                        stopped ? QStringLiteral("stopped") : QStringLiteral("failed"));
        Say(stopped ? QStringLiteral("Stopped.") : ErrorMessage(error));
    }
    // Written after the handlers, so a failed or stopped command still ends with its summary,
    // holding the fields gathered until then.
    if (FReport.Json()) {
        FSummary.insert(QStringLiteral("summary"), true);
        FSummary.insert(QStringLiteral("exitCode"), code);
        if (!FErrors.isEmpty())
            FSummary.insert(QStringLiteral("error"), FErrors.join(u'\n'));
        FReport.Result(FSummary);
    }
    return code;
}

int TSync::RunCommand()
{
    // Indexed by the value of TSyncCommand: the names must stay in the order of the enum, and a
    // new command needs an entry here.
    static const QString Commands[] = {QStringLiteral("products"), QStringLiteral("check"),
                                       QStringLiteral("update")};
    FSummary.insert(QStringLiteral("command"), Commands[static_cast<int>(FOptions.command)]);
    OpenProgramFolder();
    NoticeNewerBuild();
    switch (FOptions.command) {
    case TSyncCommand::Products: return ListProducts();
    case TSyncCommand::Check: return Check();
    case TSyncCommand::Update: break;
    }
    return Update();
}

// Product paths are relative to the program folder, as in the window.
void TSync::OpenProgramFolder()
{
    const QString folder = QDir::toNativeSeparators(FOptions.programFolder);
    // A folder that does not exist is a fault of the command line and ends with SyncUsage; one
    // that exists but cannot be entered ends with SyncFailed.
    if (!QFileInfo(FOptions.programFolder).isDir())
        throw TSyncEnd{SyncUsage, QStringLiteral("failed"),
                       QStringLiteral("There is no folder %1.").arg(folder)};
    // The current folder belongs to the whole process, so this has to happen before a flow touches
    // a product's files.
    if (!QDir::setCurrent(FOptions.programFolder))
        throw TSyncEnd{SyncFailed, QStringLiteral("failed"),
                       QStringLiteral("Cannot enter the folder %1.").arg(folder)};
    SetDownloadConnectionLimit();
}

// Only the window installs a newer build of the updater; this program says
// so and goes on.
void TSync::NoticeNewerBuild()
{
    const QString updater = QDir(FOptions.programFolder).filePath(QStringLiteral(VARNIX_UPDATER_FILE_NAME));
    // With --quiet the notice would not show, so nothing is asked; a folder without the updater
    // has no build to compare.
    if (FOptions.quiet || !QFileInfo(updater).isFile())
        return;
    try {
        if (NewerBuildPublished(FFlow, updater))
            FReport.Notice(
                QStringLiteral("A newer build of Varnix Updater is published; start the updater to "
                               "install it."));
    } catch (const std::exception &) {
        // A catalogue that cannot be read is the command's to report.
    }
}

int TSync::ListProducts()
{
    LoadProducts();
    // What was listed is written before the failure is looked at: if one source fails, the
    // products of the other still appear, and the command then ends as failed.
    for (const TProduct &product : FView.Products()) {
        if (!FReport.Json()) {
            FReport.Result(product.name);
            continue;
        }
        FReport.Result(QJsonObject{{QStringLiteral("product"), product.name},
                                   {QStringLiteral("kind"), product.tag == BotProductTag
                                                                ? QStringLiteral("bot")
                                                                : QStringLiteral("catalogue")}});
    }
    FSummary.insert(QStringLiteral("products"), static_cast<int>(FView.Products().size()));
    if (FView.FailureShown())
        throw TSyncEnd{SyncFailed, QStringLiteral("failed"), FView.ErrorStatus()};
    FSummary.insert(QStringLiteral("outcome"), QStringLiteral("listed"));
    return SyncDone;
}

int TSync::Check()
{
    const TProduct product = FindProduct();
    CheckProduct(product);
    const QStringList files = FChecked.TickedNames();
    for (const QString &file : files) {
        if (!FReport.Json()) {
            FReport.Result(file);
            continue;
        }
        // The check hands over names alone, so "bytes" is null.
        FReport.Result(QJsonObject{{QStringLiteral("product"), product.name},
                                   {QStringLiteral("file"), file},
                                   {QStringLiteral("bytes"), QJsonValue::Null},
                                   {QStringLiteral("outcome"), QStringLiteral("outdated")}});
    }
    FSummary.insert(QStringLiteral("files"), static_cast<int>(files.size()));
    // An empty list means "current" and SyncDone; one file is enough for "outdated" and
    // SyncUpdatesAvailable.
    FSummary.insert(QStringLiteral("outcome"),
                    files.isEmpty() ? QStringLiteral("current") : QStringLiteral("outdated"));
    if (files.isEmpty()) {
        Conclude(QStringLiteral("%1 is up to date.").arg(product.name));
        return SyncDone;
    }
    Conclude(QStringLiteral("%1: %2 file(s) missing or different.").arg(product.name).arg(files.size()));
    return SyncUpdatesAvailable;
}

// Checks, downloads what differs and checks again, so success is judged by the second check and
// not by the downloads' own reports. When the first check finds nothing, there is no download and
// its empty result also serves as what is left.
int TSync::Update()
{
    const TProduct product = FindProduct();
    CheckProduct(product);
    const QStringList files = FChecked.TickedNames();
    FSummary.insert(QStringLiteral("files"), static_cast<int>(files.size()));
    if (!files.isEmpty()) {
        FReport.Notice(QStringLiteral("%1: downloading %2 file(s).").arg(product.name).arg(files.size()));
        DownloadProduct(product);
        CheckProduct(product);
    }
    const QStringList left = FChecked.TickedNames();
    // Filled in before the throw below, so that the summary of an incomplete update also tells
    // what was downloaded, what failed and what remains.
    FSummary.insert(QStringLiteral("downloaded"), FView.Downloaded());
    FSummary.insert(QStringLiteral("bytes"), FView.DownloadedBytes());
    FSummary.insert(QStringLiteral("bytes_fetched"), FView.Sources().fetched);
    FSummary.insert(QStringLiteral("bytes_reused"), FView.Sources().reused);
    FSummary.insert(QStringLiteral("failed"), QJsonArray::fromStringList(FView.FailedFiles()));
    FSummary.insert(QStringLiteral("remaining"), QJsonArray::fromStringList(left));
    if (!left.isEmpty())
        throw TSyncEnd{
            SyncFailed, QStringLiteral("outdated"),
            QStringLiteral("%1 is not up to date: %2").arg(product.name, left.join(QStringLiteral(", ")))};
    FSummary.insert(QStringLiteral("outcome"), QStringLiteral("current"));
    const QString sources = SourcesText(FView.Sources());
    // With reused bytes the sentence ends like "3 file(s) downloaded, 1.25 MB (120 KB fetched,
    // 63.5 MB reused)."; without them the bracket is left out.
    Conclude(files.isEmpty()
                 ? QStringLiteral("%1 is up to date.").arg(product.name)
                 : QStringLiteral("%1 is up to date: %2 file(s) downloaded, %3%4.")
                       .arg(product.name)
                       .arg(FView.Downloaded())
                       .arg(FormatSize(FView.DownloadedBytes(), QLocale::c()),
                            sources.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(sources)));
    return SyncDone;
}

// Fills FView with the products of both sources. A failure is not thrown here but stays in FView,
// so that callers can use what was listed before they ask FailureShown; a stop does throw, from
// EndFlow.
void TSync::LoadProducts()
{
    Fetching(nullptr);
    FView.StartFlow({});
    LoadProductList(FFlow, LangId);
    EndFlow();
}

// The product of the selector's entry with exactly that text. A catalogue
// product is looked up in the catalogue alone: the bot's manifest is read
// only for the bot, or to name the known products.
TProduct TSync::FindProduct()
{
    // Noted before the lookup, so that the summary names the product even when it is unknown.
    FSummary.insert(QStringLiteral("product"), FOptions.product);
    // A name other than the bot's is first taken for a catalogue product. If the catalogue lists
    // it, the bot's host is left alone; if not, the full list is loaded to name the choices.
    if (FOptions.product != BotProductKey) {
        const TProduct product{FOptions.product, CatalogueProductTag};
        Fetching(&product);
        FView.StartFlow({});
        const bool listed = CatalogueListsProduct(FFlow, LangId, FOptions.product);
        EndFlow();
        if (listed)
            return product;
        // A lookup that failed proves nothing about the name, so it ends as failed and not as an
        // unknown product.
        if (FView.FailureShown())
            throw TSyncEnd{SyncFailed, QStringLiteral("failed"), FView.ErrorStatus()};
    }
    LoadProducts();
    QStringList known;
    // A match returns before the failure test, so a product that was listed can be used although
    // the other source failed.
    for (const TProduct &product : FView.Products()) {
        if (product.name == FOptions.product)
            return product;
        known << QStringLiteral("  ") + product.name;
    }
    // A list that failed does not show that the product is unknown.
    if (FView.FailureShown())
        throw TSyncEnd{SyncFailed, QStringLiteral("failed"), FView.ErrorStatus()};
    throw TSyncEnd{
        SyncUsage, QStringLiteral("unknown product"),
        known.isEmpty()
            ? QStringLiteral("Unknown product \"%1\"; no product is published.").arg(FOptions.product)
            : QStringLiteral("Unknown product \"%1\". The products are:\n%2")
                  .arg(FOptions.product, known.join(u'\n'))};
}

// Replaces FChecked with a new result. The failure is looked at after EndFlow, so a stop takes
// precedence and message boxes are shown first; a failed check throws, and callers go on only with
// a finished one.
void TSync::CheckProduct(const TProduct &product)
{
    Fetching(&product);
    FView.StartFlow(product.name);
    // Hands the flow a way to get the settings instead of the settings, so the file is opened only
    // if the flow asks.
    const TSettingsAccess settings = [this]() -> TLocalSettings & { return Settings(); };
    FChecked = product.tag == BotProductTag ? CheckBotProduct(FFlow, settings, LangId, product.name)
                                            : CheckCatalogueProduct(FFlow, settings, LangId, product.name);
    // Has to come before callers read TickedNames, which is the list they show, count or download.
    if (FOptions.all)
        FChecked.TickAll();
    EndFlow();
    if (const QString failure = FView.FailedStatus(); !failure.isEmpty())
        throw TSyncEnd{SyncFailed, QStringLiteral("failed"), failure};
}

// Needs the FChecked of a CheckProduct for the same product. Returning does not mean that the
// files are now right; Update finds that out with its second check.
void TSync::DownloadProduct(const TProduct &product)
{
    Fetching(&product);
    FView.StartFlow(product.name);
    if (product.tag == BotProductTag)
        DownloadBotProduct(FFlow, FJobs, FChecked, LangId);
    else
        DownloadCatalogueProduct(FFlow, FJobs, FChecked, LangId, product.name);
    EndFlow();
    if (const QString failure = FView.FailedStatus(); !failure.isEmpty())
        throw TSyncEnd{SyncFailed, QStringLiteral("failed"), failure};
}

// After a flow: a stop ends the command; otherwise what the flow put in
// message boxes is shown.
void TSync::EndFlow()
{
    // Asked first, so that a stopped flow ends with "Stopped." and not with the messages its
    // broken-off transfers left behind.
    if (StopSignalled())
        throw TSyncEnd{SyncStopped, QStringLiteral("stopped"), QStringLiteral("Stopped.")};
    // Say also keeps these texts, so the JSON summary can hold an "error" although the command
    // goes on and succeeds.
    for (const QString &message : FView.TakeMessages())
        Say(message);
}

// Opens the settings on the first call and returns the same object afterwards, so an unreadable
// file is told once. That notice goes straight to the report: it is no reason to stop and does not
// enter the summary's "error".
TLocalSettings &TSync::Settings()
{
    if (!FSettings) {
        FSettings = std::make_unique<TLocalSettings>(
            QDir(FOptions.programFolder).filePath(QStringLiteral("Settings/updaterConfig.xml")));
        if (const auto &unreadable = FSettings->Unreadable())
            FReport.Error(UnreadableSettingsNotice(*unreadable));
    }
    return *FSettings;
}

void TSync::Conclude(const QString &text)
{
    if (!FReport.Json())
        FReport.Notice(text);
}

// Must name the documents of the flow about to start, or Say would ask the wrong hosts. The bot's
// flows also read a supplement from the catalogue host, so a failure there can come from either
// host.
void TSync::Fetching(const TProduct *product)
{
    const TServedDocument catalogue{QStringLiteral("catalogue"), FFlow.hosts.catalogue,
                                    CatalogueManifestPath};
    const TServedDocument bot{QStringLiteral("bot"), FFlow.hosts.bot, BotManifestPath};
    if (!product)
        FDocuments = {catalogue, bot};
    else if (product->tag == BotProductTag)
        FDocuments = {bot, {QStringLiteral("catalogue"), FFlow.hosts.catalogue, BotSupplementPath}};
    else
        FDocuments = {catalogue};
}

void TSync::Say(const QString &error)
{
    if (error.isEmpty())
        return;
    // The window's text names neither host nor reason; a terminal user
    // needs both.
    QStringList places;
    // The files are taken out of the view, so a later Say does not name them again. A host that is
    // not the catalogue's is called the bot's.
    for (const TTerminalFlowView::TRefusedFile &file : FView.TakeRefusedFiles()) {
        const QString role =
            file.host == FFlow.hosts.catalogue ? QStringLiteral("catalogue") : QStringLiteral("bot");
        places << HttpFailurePlace({role, file.host, file.path}, file.status);
    }
    // This may send requests and wait for the answers, so showing an error can take some seconds.
    places << FailurePlaces(error, FDocuments, std::chrono::seconds(FOptions.timeoutSeconds));
    const QString text = places.isEmpty() ? error : error + u'\n' + places.join(u'\n');
    // Errors are written with --quiet too.
    FReport.Error(text);
    FErrors << text;
}
} // namespace

int RunSync(const TSyncOptions &options)
{
    // Declared first because TSync keeps a reference to it; the temporary TSync is gone before the
    // report is.
    TSyncReport report(options.json, options.quiet);
    return TSync(options, report).Run();
}

} // namespace varnix
