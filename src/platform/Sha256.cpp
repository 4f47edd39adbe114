#include "Sha256.h"

#include "SharedFileReader.h"
#include "TError.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace varnix {

namespace {
constexpr qint64 ChunkSize = 65536;

[[noreturn]] void RaiseLibraryFailure()
{
    throw TError(QStringLiteral("The SHA-256 of the crypto library failed."));
}
} // namespace

TSha256::TSha256() : FContext(EVP_MD_CTX_new())
{
    if (!FContext || EVP_DigestInit_ex(FContext, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(FContext);
        RaiseLibraryFailure();
    }
}

TSha256::~TSha256() { EVP_MD_CTX_free(FContext); }

void TSha256::Add(QByteArrayView bytes)
{
    if (EVP_DigestUpdate(FContext, bytes.data(), static_cast<size_t>(bytes.size())) != 1)
        RaiseLibraryFailure();
}

void TSha256::AddRest(TSharedFileReader &file)
{
    std::array<char, ChunkSize> buffer;
    while (const qint64 read = file.Read(buffer.data(), ChunkSize))
        Add(QByteArrayView(buffer.data(), read));
}

QString TSha256::HexDigest()
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(FContext, digest.data(), &size) != 1)
        RaiseLibraryFailure();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest.data()), size).toHex());
}

std::array<unsigned char, 32> Sha256Digest(QByteArrayView bytes)
{
    std::array<unsigned char, 32> digest;
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), static_cast<size_t>(bytes.size()), digest.data(), &size, EVP_sha256(),
                   nullptr) != 1 ||
        size != digest.size())
        RaiseLibraryFailure();
    return digest;
}

std::optional<QString> FileSha256(const QString &path)
{
    TSharedFileReader file(path);
    if (!file.IsOpen())
        return std::nullopt;
    TSha256 hash;
    hash.AddRest(file);
    return hash.HexDigest();
}

bool IsSha256Text(QStringView text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

} // namespace varnix
