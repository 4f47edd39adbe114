#pragma once
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnix {

// What a job's whole file must be, as its manifest entry says: its hashes
// and its length. Each is checked only when given.
struct TExpectedHashes {
    std::optional<std::uint32_t> crc32 = std::nullopt;
    std::optional<QString> sha256 = std::nullopt; // lower-case hex
    std::optional<qint64> size = std::nullopt;
};

// One file of a batch: where it comes from, where it goes, and what it must
// be once there.
struct TDownloadJob {
    QString host;
    QString url; // the request path
    QString destination;
    TExpectedHashes hashes = {};
    // The request path of the file's chunk index on the same host and the
    // index's SHA-256 (lower-case hex), as its manifest entry names them;
    // empty: the file comes whole.
    std::string chunkIndex = {};
    std::string chunkIndexSha256 = {};
    // Why the batch fails the job instead of running it; none: it runs.
    std::optional<QString> refusal = std::nullopt;
};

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
    // Appends the job unless one for the same destination is already queued.
    void Add(TDownloadJob job);
    // Queues a job that the batch fails with `reason` instead of running.
    void Refuse(TDownloadJob job, const QString &reason);
    void clear();
    bool isEmpty() const { return FJobs.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(FJobs.size()); }
    const std::vector<TDownloadJob> &Jobs() const { return FJobs; }

private:
    std::vector<TDownloadJob> FJobs;
    bool FNamesIgnoreCase = true;
    QSet<QString> FDestinations; // as FileNameKey gives them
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
