#pragma once
#include "platform/FolderHandle.h"
#include "platform/HttpGet.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace varnix {

// A file arrives beside its destination as "<destination>.download-part",
// never under the destination's own name. A part that may be resumed has
// what identifies the server's version of the file beside it, in
// "<destination>.download-part.id".
QString PartFileName(const QString &destination);
QString PartIdentityFileName(const QString &destination);

// Where a download's file goes: its folder, open, and its name there. Its
// part is made, renamed and removed only through that folder, so that a
// link put in place of the folder meanwhile redirects nothing.
struct TFilePlace {
    std::shared_ptr<const TFolderHandle> folder;
    QString name;
    QString Path() const { return folder->FilePath(name); }
};

// What identifies the server's version of a file: the rest of a part may
// only be asked for from that same version.
struct TPartIdentity {
    QByteArray etag;         // a strong entity tag; empty: none
    QByteArray lastModified; // empty: none
    qint64 length = -1;      // the whole file's length; -1: not announced

    // The identity of the file a 200 response carries.
    static TPartIdentity Of(const THttpResponseHead &head);
    // Whether a part of this version can be resumed: its length is known,
    // and there is a validator that a server compares for If-Range.
    bool Resumable() const;
    // The If-Range value: the entity tag when there is one, else the date.
    QByteArray Validator() const;
};

// The identity kept for a destination's part; none when there is none or it
// does not read as one.
std::optional<TPartIdentity> ReadPartIdentity(const QString &destination);
// Writes the identity anew, never through a link; false when it could not.
bool WritePartIdentity(const TFilePlace &destination, const TPartIdentity &identity);
// Removes a destination's part and its identity.
void RemovePart(const QString &destination);
void RemovePart(const TFilePlace &destination);

// How long a part waits for its download to be resumed.
inline constexpr int PartLifetimeDays = 7;

// Removes the parts below `folder` last written more than a week before
// `now`, those that are no regular file, and those whose destination is
// none of `liveDestinations` (compared as the folder's file system compares
// names), each with its identity; identities left without a part go
// too. Links to folders are not followed.
void RemoveStaleParts(const QString &folder, const QStringList &liveDestinations, const QDateTime &now);

} // namespace varnix
