#pragma once
#include "support/Waiting.h"
#include <QByteArray>
#include <QString>
#include <functional>

namespace varnix::test {

// An Ed25519 key pair made for one test, with base64 signatures the way a
// publisher writes them into the manifest.
class TestSigningKey {
public:
    TestSigningKey();
    QString PublicKey() const { return QString::fromLatin1(FPublic.toBase64()); }
    QString Sign(const QByteArray &content) const;

private:
    QByteArray FPublic;
    QByteArray FSecret;
};

// A script that, when run, writes `marker` beside itself: lets a test see
// which build was started.
QByteArray MarkerScript(const QString &marker);

} // namespace varnix::test
