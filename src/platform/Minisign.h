#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace varnix {

// A public key in minisign's format: the base64 line "RW…" of its key file,
// holding the algorithm "Ed", an 8-byte key id and the 32-byte Ed25519 key.
struct TMinisignPublicKey {
    QByteArray keyId;
    QByteArray key;
};

// The key from its base64 line (surrounding blanks ignored); none when the
// text is not such a key.
std::optional<TMinisignPublicKey> ParseMinisignPublicKey(QStringView line);

// What a verification found. The failures are told apart so that a test,
// and a message, can say which check refused the file.
enum class TSignatureCheck {
    Verified,
    Malformed,        // not a signature file of minisign's format
    WrongKey,         // signed by a key with another key id
    BadSignature,     // the message is not what was signed
    BadTrustedComment // the trusted comment is not what was signed
};

struct TMinisignVerification {
    TSignatureCheck check = TSignatureCheck::Malformed;
    // Set only when verified.
    QString trustedComment;
    // The trusted comment's "timestamp:" value in seconds since 1970, as
    // minisign writes it when signing; none when the comment has none.
    std::optional<qint64> timestamp;
};

// Verifies the content of a ".minisig" file for `message`: the signature
// line, either kind minisign makes (the legacy one over the message, the
// default one over its BLAKE2b-512), and the global signature over the
// signature and the trusted comment.
TMinisignVerification VerifyMinisign(const TMinisignPublicKey &publicKey, QByteArrayView message,
                                     QByteArrayView signatureFile);

// The "timestamp:" value of a trusted comment: a field at the start of the
// comment or after a blank or tab, followed by decimal digits.
std::optional<qint64> TrustedTimestamp(QStringView trustedComment);

} // namespace varnix
