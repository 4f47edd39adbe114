/*
 * Holds the signed comment of a manifest against what was asked for. The comment is split into
 * name:value fields, and the first claim that does not fit is returned as a finished message; none
 * means that all fit. Presence of file and kind is tested first, then their values, then expiry.
 * No signature is checked here, so the comment must have been verified before.
 */
#include "SignedClaims.h"

#include <QDateTime>
#include <QStringList>

namespace varnix {

namespace {
// Every value of a field, in the order written; a field may repeat, and
// then every value must fit.
QStringList FieldValues(QStringView comment, QStringView field)
{
    QStringList values;
    qsizetype start = 0;
    // Runs one step past the last character, so that the last field is closed without a blank
    // after it.
    for (qsizetype end = 0; end <= comment.size(); ++end) {
        if (end < comment.size() && comment[end] != u' ' && comment[end] != u'\t')
            continue;
        // Two blanks in a row give an empty part, which the size test below drops. That test also
        // keeps the index of the colon in range. For the field "file", "files:x" is no match,
        // "file:/a:b" gives "/a:b", and "file:" gives an empty value that still counts as present.
        const QStringView part = comment.sliced(start, end - start);
        start = end + 1;
        if (part.size() > field.size() && part.startsWith(field) && part[field.size()] == u':')
            values << part.sliced(field.size() + 1).toString();
    }
    return values;
}

QString Refused(const QString &name, const QString &reason)
{
    // Both values go in with one arg() call, so a "%1" inside a name or reason is not taken for a
    // placeholder.
    return QStringLiteral("The manifest %1 %2. Nothing was listed or changed.").arg(name, reason);
}

QString DateText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
}
} // namespace

std::optional<QString> SignedClaimsRefusal(QStringView comment, const QString &name, const QString &kindName,
                                           qint64 now)
{
    const QStringList files = FieldValues(comment, u"file");
    const QStringList kinds = FieldValues(comment, u"kind");
    // minisign's own comment names the bare file, and no kind.
    if (files.isEmpty() || kinds.isEmpty())
        return Refused(name, QStringLiteral("is signed without naming which manifest it is, as older makers' "
                                            "tools signed. The maker must publish it again with a current "
                                            "varnix-publish"));
    // Each file is paired with each kind, so a repeated field that contradicts the request refuses
    // the manifest even when another repeat fits.
    for (const QString &file : files) {
        for (const QString &kind : kinds) {
            if (file != name || kind != kindName)
                return Refused(name, QStringLiteral("was signed as %1 (%2), not as the %3 manifest %4 that "
                                                    "was asked for. Someone may be serving another of the "
                                                    "maker's manifests in its place")
                                         .arg(file, kind, kindName, name));
        }
    }
    for (const QString &expires : FieldValues(comment, u"expires")) {
        bool isNumber = false;
        const qint64 at = expires.toLongLong(&isNumber);
        if (!isNumber || at < 0)
            return Refused(name,
                           QStringLiteral("carries a signed expiry \"%1\" that is no time").arg(expires));
        // The expiry second itself is already too late: with expires:100 the manifest passes at 99
        // and is refused at 100. Without the field the loop does not run and nothing expires.
        if (now >= at)
            return Refused(
                name, QStringLiteral("expired on %1: the maker's newer manifests may be held back on the "
                                     "way. Check your network connection, or contact the maker if this "
                                     "goes on")
                          .arg(DateText(at)));
    }
    return std::nullopt;
}

} // namespace varnix
