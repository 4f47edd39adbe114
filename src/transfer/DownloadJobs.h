#pragma once
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace varnix {

// One entry of the download job list: host, request path and destination
// joined by "|*"; no field may contain the separator.
struct TDownloadJob {
    QString host;
    QString url;
    QString destination;
};

// What a job's whole file must hash to, as its manifest entry says; each
// hash is checked only when given.
struct TExpectedHashes {
    std::optional<std::uint32_t> crc32;
    std::optional<QString> sha256; // lower-case hex
};

inline const QString JobSeparator = QStringLiteral("|*");

QString JoinJob(const TDownloadJob &job);
TDownloadJob SplitJob(const QString &job);

// The queued jobs, one per destination. Destinations are compared as the
// file system that holds them compares names (FileNameKey): two jobs that
// write one file would tread on each other, and a job merged with another
// file's would never bring its own. They are also kept aside, so that
// queuing thousands of files stays linear.
class TDownloadJobList {
public:
    // How the destinations' file system compares names; until told, it is
    // taken to ignore letter case. Set before anything is queued.
    void SetFileNamesIgnoreCase(bool ignoreCase) { FNamesIgnoreCase = ignoreCase; }
    // Appends the job unless one for the same destination is already queued;
    // its file must arrive with the hashes given.
    void Add(const TDownloadJob &job, const TExpectedHashes &hashes = {});
    // Queues a job that the batch fails with `reason` instead of running.
    void Refuse(const TDownloadJob &job, const QString &reason);
    // Why a queued job (as Jobs() holds it) is refused; none when it runs.
    std::optional<QString> Refusal(const QString &job) const;
    // What a queued job's file must hash to.
    TExpectedHashes Hashes(const QString &job) const { return FHashes.value(job); }
    void clear();
    bool isEmpty() const { return FJobs.isEmpty(); }
    qsizetype size() const { return FJobs.size(); }
    const QStringList &Jobs() const { return FJobs; }

private:
    QStringList FJobs;
    bool FNamesIgnoreCase = true;
    QSet<QString> FDestinations; // as FileNameKey gives them
    QHash<QString, QString> FRefusals;
    QHash<QString, TExpectedHashes> FHashes;
};

// The name under which a job's file is shown: its destination's file name.
QString JobFileName(const QString &destination);

// "?" for an unknown size, whole KB below 1 MiB, else MB with at most two
// decimals in the locale's decimal separator.
QString FormatSize(qint64 n, const QLocale &locale = QLocale::system());

// A running file's progress: received / expected sizes, or the waiting
// text before anything is known; while retry number `retry` (from 1) of
// `retries` waits for its turn or its answer, the retrying text.
QString FileProgressText(qint64 received, qint64 expected, int retry = 0, int retries = 0);

// The status line while a batch runs.
QString BatchStatusText(int finished, int total, int atOnce);

// Per-file progress texts of a running batch by file name; names are
// matched without regard to letter case, like the file list's rows.
class TFileProgressTexts {
public:
    void Set(const QString &name, const QString &text) { FTexts.insert(name.toCaseFolded(), text); }
    std::optional<QString> Value(const QString &name) const;

private:
    QHash<QString, QString> FTexts;
};

} // namespace varnix
