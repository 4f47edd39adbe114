#pragma once
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>

struct evp_md_ctx_st;

namespace varnix {

class TSharedFileReader;

// A SHA-256 fed piece by piece, so that a body is hashed as it arrives and
// never read a second time.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256 &) = delete;
    TSha256 &operator=(const TSha256 &) = delete;

    void Add(QByteArrayView bytes);
    // Adds what is left to read of an open file; a failed read raises TError.
    void AddRest(TSharedFileReader &file);
    // The digest of everything added, as 64 lower-case hex digits. Ends the
    // hashing: nothing may be added afterwards.
    QString HexDigest();

private:
    evp_md_ctx_st *FContext = nullptr;
};

// The SHA-256 of `bytes` in one call, as its 32 raw bytes: for the many
// small pieces a chunked file is named by.
std::array<unsigned char, 32> Sha256Digest(QByteArrayView bytes);

// The SHA-256 of the whole file as lower-case hex; none when no regular file
// is at `path`. An existing file that cannot be read raises TError.
std::optional<QString> FileSha256(const QString &path);

// Whether `text` has the form of a SHA-256 as manifests write it: 64
// lower-case hex digits.
bool IsSha256Text(QStringView text);

} // namespace varnix
