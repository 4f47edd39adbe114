/*
 * Computes SHA-256 digests through function pointers taken from a crypto library loaded at run
 * time. Each hash goes through Crypto(), which loads the library on the first call and raises
 * TError if that failed. FileSha256 opens a reader and lets TSha256 pull the content through
 * AddRest into Add, so a file of any size needs one 64 KiB buffer; HexDigest then closes the sum.
 * Sha256Digest skips the context object and hashes a block in one call.
 */
#include "Sha256.h"

#include "LoadedLibrary.h"
#include "SharedFileReader.h"
#include "TError.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <optional>

namespace varnix {

namespace {
constexpr qint64 ChunkSize = 65536;
// The crypto library's name for its ABI of version 3.
constexpr const char *LibraryName = "libcrypto.so.3";

[[noreturn]] void RaiseLibraryFailure()
{
    throw TError(QStringLiteral("The SHA-256 of the crypto library failed."));
}

// The crypto library's calls this program makes. It is loaded on first use
// rather than with the program: the pages its loading touches cost the
// window's start several milliseconds, and no hash is taken before the
// window shows.
struct TCryptoLibrary {
    EVP_MD_CTX *(*contextNew)();
    void (*contextFree)(EVP_MD_CTX *);
    const EVP_MD *(*sha256)();
    int (*digestInit)(EVP_MD_CTX *, const EVP_MD *, ENGINE *);
    int (*digestUpdate)(EVP_MD_CTX *, const void *, size_t);
    int (*digestFinal)(EVP_MD_CTX *, unsigned char *, unsigned int *);
    int (*digest)(const void *, size_t, unsigned char *, unsigned int *, const EVP_MD *, ENGINE *);
};

std::optional<TCryptoLibrary> Load()
{
    void *library = OpenLibrary(LibraryName, "The crypto library");
    TCryptoLibrary crypto{};
    // One name that does not resolve gives up the whole table, so callers need not test single
    // pointers.
    if (!library || !Resolve(library, "EVP_MD_CTX_new", crypto.contextNew) ||
        !Resolve(library, "EVP_MD_CTX_free", crypto.contextFree) ||
        !Resolve(library, "EVP_sha256", crypto.sha256) ||
        !Resolve(library, "EVP_DigestInit_ex", crypto.digestInit) ||
        !Resolve(library, "EVP_DigestUpdate", crypto.digestUpdate) ||
        !Resolve(library, "EVP_DigestFinal_ex", crypto.digestFinal) ||
        !Resolve(library, "EVP_Digest", crypto.digest))
        return std::nullopt;
    return crypto;
}

// The library, loaded once; a library that cannot be loaded fails every hash.
const TCryptoLibrary &Crypto()
{
    // Initialised once even when several threads hash first at the same moment. An empty result is
    // kept as well, so a failed load is not tried again.
    static const std::optional<TCryptoLibrary> library = Load();
    if (!library)
        RaiseLibraryFailure();
    return *library;
}
} // namespace

TSha256::TSha256()
{
    const TCryptoLibrary &crypto = Crypto();
    FContext = crypto.contextNew();
    if (!FContext || crypto.digestInit(FContext, crypto.sha256(), nullptr) != 1) {
        // The destructor does not run for a constructor that throws, so the context is freed here;
        // the library's free call accepts null.
        crypto.contextFree(FContext);
        RaiseLibraryFailure();
    }
}

// Cannot raise here: an object exists only if its constructor already got the library from
// Crypto().
TSha256::~TSha256() { Crypto().contextFree(FContext); }

void TSha256::Add(QByteArrayView bytes)
{
    if (Crypto().digestUpdate(FContext, bytes.data(), static_cast<size_t>(bytes.size())) != 1)
        RaiseLibraryFailure();
}

void TSha256::AddRest(TSharedFileReader &file)
{
    std::array<char, ChunkSize> buffer;
    // A read of 0 ends the loop: 150000 bytes arrive as 65536, 65536 and 18928, then 0.
    while (const qint64 read = file.Read(buffer.data(), ChunkSize))
        Add(QByteArrayView(buffer.data(), read));
}

QString TSha256::HexDigest()
{
    // Room for the library's longest digest; `size` receives the 32 bytes used, which become 64
    // hex digits.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int size = 0;
    if (Crypto().digestFinal(FContext, digest.data(), &size) != 1)
        RaiseLibraryFailure();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest.data()), size).toHex());
}

std::array<unsigned char, 32> Sha256Digest(QByteArrayView bytes)
{
    std::array<unsigned char, 32> digest;
    unsigned int size = 0;
    const TCryptoLibrary &crypto = Crypto();
    // The size must match too, since the caller gets all 32 bytes of the array.
    if (crypto.digest(bytes.data(), static_cast<size_t>(bytes.size()), digest.data(), &size, crypto.sha256(),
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
