/*
 * Turns the remembered files of a program folder into a compact byte string and back. Encoding
 * sorts the paths, stores each as a shared length and a remainder, adds the file's numbers and
 * closes with a checksum over everything before it. Decoding tests that checksum first, then reads
 * the fields in the same order, and gives nothing at all when any part does not fit. No field is
 * named in the bytes, so writer and reader must change together.
 */
#include "VerifiedFilesFormat.h"

#include "platform/Crc32.h"

#include <algorithm>
#include <vector>

namespace varnix {

namespace {
// Five bytes, without the literal's closing null; anything else at the start makes decoding give
// up.
constexpr QByteArrayView Magic = "VXVF\x01";
constexpr int Sha256Size = 32;
constexpr quint8 HasSha256 = 1;

// The count goes to Crc32Update as 16 bits, so long input is fed in blocks of at most 32768: 70000
// bytes go as 32768, 32768 and 4464. The running value carries over from block to block.
std::uint32_t ChecksumOf(QByteArrayView bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype done = 0; done < bytes.size();) {
        const auto count = static_cast<std::uint16_t>(std::min<qsizetype>(bytes.size() - done, 32768));
        crc = Crc32Update(crc, bytes.data() + done, count);
        done += count;
    }
    return ~crc;
}

// Signed differences, folded so that small ones of either sign stay short.
quint64 ZigZag(qint64 value)
{
    // The right shift gives all ones for a negative value and zero otherwise, so 0, -1, 1 and -2
    // become 0, 1, 2 and 3.
    return (static_cast<quint64>(value) << 1) ^ static_cast<quint64>(value >> 63);
}
// The lowest bit holds the sign: 3 gives 1 ^ -1, which is -2.
qint64 UnZigZag(quint64 value) { return static_cast<qint64>(value >> 1) ^ -static_cast<qint64>(value & 1); }

class TWriter {
public:
    void Number(quint64 value)
    {
        // Seven bits go into each byte, lowest first, with the high bit set while more follow: 300
        // becomes AC 02.
        while (value >= 0x80) {
            FBytes += static_cast<char>((value & 0x7F) | 0x80);
            value >>= 7;
        }
        FBytes += static_cast<char>(value);
    }
    void Bytes(QByteArrayView bytes)
    {
        Number(static_cast<quint64>(bytes.size()));
        FBytes += bytes;
    }
    void Raw(QByteArrayView bytes) { FBytes += bytes; }
    void Byte(quint8 value) { FBytes += static_cast<char>(value); }
    // Lowest byte first on every machine, and always four bytes, so that the checksum can be found
    // by counting back from the end.
    void Fixed32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            FBytes += static_cast<char>((value >> shift) & 0xFF);
    }
    QByteArray &Result() { return FBytes; }

private:
    QByteArray FBytes;
};

// Reads with every length checked; once anything does not fit, every later
// read fails too.
class TReader {
public:
    explicit TReader(QByteArrayView bytes) : FBytes(bytes) {}
    bool Ok() const { return FOk; }
    bool AtEnd() const { return FAt == FBytes.size(); }
    quint64 Number()
    {
        quint64 value = 0;
        // Ten bytes are the most a 64-bit number takes. If the tenth still announces another, the
        // reader fails instead of running on through damaged bytes.
        for (int shift = 0; shift < 64; shift += 7) {
            if (!Has(1))
                return 0;
            const auto byte = static_cast<quint8>(FBytes[FAt++]);
            value |= static_cast<quint64>(byte & 0x7F) << shift;
            if (byte < 0x80)
                return value;
        }
        FOk = false;
        return 0;
    }
    // The view points into the caller's bytes, which must outlive it. A size that does not fit
    // gives an empty view and leaves the position alone.
    QByteArrayView Raw(quint64 size)
    {
        if (!Has(size))
            return {};
        const QByteArrayView bytes = FBytes.sliced(FAt, static_cast<qsizetype>(size));
        FAt += static_cast<qsizetype>(size);
        return bytes;
    }
    QByteArrayView Bytes() { return Raw(Number()); }
    std::uint32_t Fixed32()
    {
        // After a failure the view is empty and the result is 0, so a caller has to ask Ok()
        // before trusting a 0.
        const QByteArrayView bytes = Raw(4);
        std::uint32_t value = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            value |= static_cast<std::uint32_t>(static_cast<quint8>(bytes[i])) << (8 * i);
        return value;
    }

private:
    bool Has(quint64 size)
    {
        // Compares with the bytes left instead of adding to the position, so a huge size cannot
        // overflow. FOk can go from true to false but not back.
        FOk = FOk && size <= static_cast<quint64>(FBytes.size() - FAt);
        return FOk;
    }
    QByteArrayView FBytes;
    qsizetype FAt = 0;
    bool FOk = true;
};

void WriteFile(TWriter &writer, const TVerifiedFile &file)
{
    const TFileIdentity &identity = file.identity;
    writer.Byte(file.sha256 ? HasSha256 : 0);
    writer.Number(static_cast<quint64>(identity.size));
    writer.Number(identity.inode);
    writer.Number(identity.device);
    // Modified 1000, changed 1500 and hashed 1200 are stored as 2000, 1000 and 599.
    writer.Number(ZigZag(identity.modifiedNs));
    // The other two moments are close to the first, so their differences
    // are short.
    writer.Number(ZigZag(identity.changedNs - identity.modifiedNs));
    writer.Number(ZigZag(file.hashedAtNs - identity.changedNs));
    writer.Fixed32(file.crc32);
    // Written without a length: ReadFile takes exactly Sha256Size bytes, so the hash must have
    // that size.
    if (file.sha256)
        writer.Raw(*file.sha256);
}

std::optional<TVerifiedFile> ReadFile(TReader &reader)
{
    TVerifiedFile file;
    const QByteArrayView flags = reader.Raw(1);
    // A flag above 1 is refused, since the fields that follow it would be unknown.
    if (flags.isEmpty() || static_cast<quint8>(flags[0]) > HasSha256)
        return std::nullopt;
    TFileIdentity &identity = file.identity;
    identity.size = static_cast<qint64>(reader.Number());
    identity.inode = reader.Number();
    identity.device = reader.Number();
    identity.modifiedNs = UnZigZag(reader.Number());
    identity.changedNs = identity.modifiedNs + UnZigZag(reader.Number());
    file.hashedAtNs = identity.changedNs + UnZigZag(reader.Number());
    file.crc32 = reader.Fixed32();
    if (flags[0] == HasSha256)
        file.sha256 = reader.Raw(Sha256Size).toByteArray();
    // Failure sticks in the reader, so one test covers all the reads above. A stored size too
    // large for qint64 shows up here as negative.
    if (!reader.Ok() || identity.size < 0)
        return std::nullopt;
    return file;
}

// Counts bytes, so the cut may fall inside a UTF-8 character; the decoder joins both parts before
// the path is used.
qsizetype SharedLength(const QByteArray &a, const QByteArray &b)
{
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype length = 0;
    while (length < most && a[length] == b[length])
        ++length;
    return length;
}
} // namespace

QByteArray EncodeVerifiedFiles(const TVerifiedFilesContent &content)
{
    // The pointers lead into the hash of `content`, which spares copying the entries. Sorting
    // brings paths with a common beginning together and makes the order independent of the hash.
    std::vector<std::pair<QByteArray, const TVerifiedFile *>> files;
    files.reserve(static_cast<std::size_t>(content.files.size()));
    for (auto file = content.files.cbegin(); file != content.files.cend(); ++file)
        files.emplace_back(file.key(), &file.value());
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    TWriter writer;
    writer.Raw(Magic);
    writer.Bytes(content.programFolder.toUtf8());
    writer.Number(static_cast<quint64>(files.size()));
    QByteArray previous;
    for (const auto &[path, file] : files) {
        // After "data/a.txt", the path "data/b.txt" is stored as 5 and "b.txt". The first path has
        // nothing before it and shares 0.
        const qsizetype shared = SharedLength(previous, path);
        writer.Number(static_cast<quint64>(shared));
        writer.Bytes(QByteArrayView(path).sliced(shared));
        WriteFile(writer, *file);
        previous = path;
    }
    // The checksum is worked out before its own four bytes are appended, so it covers the magic up
    // to the last file.
    writer.Fixed32(ChecksumOf(writer.Result()));
    return writer.Result();
}

std::optional<TVerifiedFilesContent> DecodeVerifiedFiles(QByteArrayView bytes)
{
    // The size is tested first because cutting off the four checksum bytes and the magic below
    // relies on it.
    if (bytes.size() < Magic.size() + 4 || !bytes.startsWith(Magic))
        return std::nullopt;
    const QByteArrayView body = bytes.chopped(4);
    TReader check(bytes.sliced(body.size()));
    if (check.Fixed32() != ChecksumOf(body))
        return std::nullopt;
    TReader reader(body.sliced(Magic.size()));
    TVerifiedFilesContent content;
    content.programFolder = QString::fromUtf8(reader.Bytes());
    const quint64 count = reader.Number();
    // Every file takes at least a few bytes: a count beyond that is damage.
    if (!reader.Ok() || count > static_cast<quint64>(body.size()))
        return std::nullopt;
    content.files.reserve(static_cast<qsizetype>(count));
    QByteArray previous;
    for (quint64 i = 0; i < count; ++i) {
        const quint64 shared = reader.Number();
        const QByteArrayView rest = reader.Bytes();
        // A shared length beyond the previous path would copy past its end. For the first path
        // only 0 passes.
        if (!reader.Ok() || shared > static_cast<quint64>(previous.size()))
            return std::nullopt;
        // Each path made whole once, in a buffer of its own that the memory
        // then shares.
        QByteArray path(static_cast<qsizetype>(shared) + rest.size(), Qt::Uninitialized);
        std::copy_n(previous.constData(), shared, path.data());
        std::copy_n(rest.data(), rest.size(), path.data() + shared);
        const std::optional<TVerifiedFile> file = ReadFile(reader);
        if (!file)
            return std::nullopt;
        content.files.insert(path, *file);
        previous = std::move(path);
    }
    // Bytes left over after the last file mean that the count and the content disagree.
    if (!reader.AtEnd())
        return std::nullopt;
    return content;
}

} // namespace varnix
