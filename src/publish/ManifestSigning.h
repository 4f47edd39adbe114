#pragma once
#include <QByteArray>
#include <QString>

namespace varnix {

// The signature file that Debian's minisign writes for `content` signed as a
// file named `fileName`, with minisign's own trusted comment: the signing
// time and that name. minisign talks to the terminal itself (a key with a
// password asks for it there). Raises TError when minisign cannot be started
// or does not sign.
QByteArray MinisignSignature(const QString &secretKeyFile, const QString &fileName,
                             const QByteArray &content);

} // namespace varnix
