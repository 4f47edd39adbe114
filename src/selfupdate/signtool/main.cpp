// varnix-sign: makes the key pair that self-update builds are signed with,
// and signs files with it, for publishing builds (the demo and the tests).
//
//   varnix-sign keygen <public key file> <secret key file>
//   varnix-sign sign <secret key file> <file>     prints the signature
//
// Keys and signatures are written in base64. The secret key file is made
// readable by its owner only; it belongs to whoever publishes builds and
// is never part of the program or of the source tree.
#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <optional>
#include <sodium.h>

namespace {
int Fail(const char *message)
{
    std::fprintf(stderr, "varnix-sign: %s\n", message);
    return 1;
}

bool WriteBase64(const QString &path, const QByteArray &data, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.setPermissions(permissions))
        return false;
    return file.write(data.toBase64() + '\n') > 0 && file.flush();
}

std::optional<QByteArray> ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

unsigned char *Bytes(QByteArray &data) { return reinterpret_cast<unsigned char *>(data.data()); }

int MakeKeyPair(const QString &publicPath, const QString &secretPath)
{
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(Bytes(publicKey), Bytes(secretKey));
    if (!WriteBase64(secretPath, secretKey, QFile::ReadOwner | QFile::WriteOwner))
        return Fail("cannot write the secret key file");
    if (!WriteBase64(publicPath, publicKey,
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
        return Fail("cannot write the public key file");
    return 0;
}

int Sign(const QString &secretPath, const QString &path)
{
    const auto secretText = ReadFile(secretPath);
    if (!secretText)
        return Fail("cannot read the secret key file");
    QByteArray secretKey = QByteArray::fromBase64(secretText->trimmed());
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return Fail("the secret key file does not hold a secret key");
    auto content = ReadFile(path);
    if (!content)
        return Fail("cannot read the file to sign");
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(Bytes(signature), nullptr, Bytes(*content),
                         static_cast<unsigned long long>(content->size()), Bytes(secretKey));
    sodium_memzero(secretKey.data(), static_cast<size_t>(secretKey.size()));
    std::printf("%s\n", signature.toBase64().constData());
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (sodium_init() < 0)
        return Fail("the crypto library cannot start");
    const QByteArray command = argc == 4 ? QByteArray(argv[1]) : QByteArray();
    if (command == "keygen")
        return MakeKeyPair(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    if (command == "sign")
        return Sign(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    return Fail("usage: varnix-sign keygen <public key file> <secret key file>\n"
                "       varnix-sign sign <secret key file> <file>");
}
