#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

struct stat;

namespace varnix {

// What tells one content of a file on disk from another without reading it:
// any write changes the size or the times, a copy or a replacement brings
// another inode, and the change time cannot be set back by a program.
struct TFileIdentity {
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since 1970
    qint64 changedNs = 0;  // status change, nanoseconds since 1970
    quint64 inode = 0;
    quint64 device = 0;

    friend bool operator==(const TFileIdentity &, const TFileIdentity &) = default;
};

// The identity of the regular file at `path`, links followed as a read
// follows them; none when no regular file is there or it cannot be examined.
std::optional<TFileIdentity> FileIdentity(const QString &path);
// The same for a path already in UTF-8, for a caller that needs those bytes
// anyway.
std::optional<TFileIdentity> FileIdentity(const QByteArray &utf8Path);
// The same, also telling whether nothing at all stands at the path (no such
// name, or no such folder on the way to it), where opening it would fail too.
std::optional<TFileIdentity> FileIdentity(const QByteArray &utf8Path, bool &nothingThere);

// The identity in a status the system gave for a file.
TFileIdentity FileIdentityOf(const struct stat &status);

// The clock the system stamps files with, in nanoseconds since 1970.
qint64 FileClockNowNs();

// The tick of the coarse clock the system stamps files from, in
// nanoseconds: a stamp lags the moment of the change by less than that.
// None when the system does not say.
std::optional<qint64> FileClockTickNs();

} // namespace varnix
