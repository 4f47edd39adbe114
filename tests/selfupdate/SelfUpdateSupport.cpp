/*
 * Makes Ed25519 keys and detached signatures with libsodium, and shell scripts that show they were
 * run.
 */
#include "SelfUpdateSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <sodium.h>

namespace varnix::test {

namespace {
unsigned char *Bytes(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }
} // namespace

TestSigningKey::TestSigningKey()
    : FPublic(crypto_sign_PUBLICKEYBYTES, '\0'), FSecret(crypto_sign_SECRETKEYBYTES, '\0')
{
    // sodium_init gives 1 when it has already run, as for a second key in one test; only a
    // negative result is a failure.
    if (sodium_init() < 0)
        qFatal("libsodium cannot start");
    crypto_sign_keypair(Bytes(FPublic), Bytes(FSecret));
}

QString TestSigningKey::Sign(const QByteArray &content) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length is not asked for, since a detached signature always fills crypto_sign_BYTES.
    crypto_sign_detached(Bytes(signature), nullptr,
                         reinterpret_cast<const unsigned char *>(content.constData()),
                         static_cast<unsigned long long>(content.size()),
                         reinterpret_cast<const unsigned char *>(FSecret.constData()));
    return QString::fromLatin1(signature.toBase64());
}

QByteArray MarkerScript(const QString &marker)
{
    // The marker goes beside the script, whatever the working folder is.
    return "#!/bin/sh\necho started > \"$(dirname \"$0\")/" + marker.toUtf8() + "\"\n";
}

} // namespace varnix::test
