#pragma once
#include <QString>
#include <QStringView>

#include <optional>

namespace varnix {

// Why a verified signature still does not vouch for the manifest that was
// asked for, judged on its signed comment alone: the maker's tool signs
// each manifest with blank- or tab-separated fields
//   timestamp:<seconds> file:<request path> kind:<catalogue|bot|supplement>
// and, when the maker chose one, expires:<seconds>. A comment without
// `file` or `kind` was signed by an older tool; one that names another path
// or kind is another of the maker's manifests served in this one's place;
// one past its expiry may be held back by the network. `name` is the
// request path asked for, `kindName` its kind, `now` the time in seconds
// since 1970. None when the claims fit.
std::optional<QString> SignedClaimsRefusal(QStringView comment, const QString &name, const QString &kindName,
                                           qint64 now);

} // namespace varnix
