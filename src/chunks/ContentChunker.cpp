#include "ContentChunker.h"

#include "platform/SharedFileReader.h"

#include <QByteArray>

#include <array>
#include <bit>

namespace varnix {

namespace {
// One random 64-bit value per byte value, the same in every build: a store
// cut with another table would share no chunk with this one.
constexpr std::array<quint64, 256> GearTable()
{
    std::array<quint64, 256> table{};
    quint64 state = 0x5641524e49584344; // fixed seed
    for (quint64 &value : table) {
        // splitmix64
        state += 0x9e3779b97f4a7c15;
        quint64 mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111eb;
        value = mixed ^ (mixed >> 31);
    }
    return table;
}
constexpr std::array<quint64, 256> Gear = GearTable();

// The rolling value shifts one bit per byte, so its top bits depend on the
// last 64 bytes and its low bits on only the last few: the masks take the
// top bits.
constexpr quint64 TopBits(int count) { return count <= 0 ? 0 : ~quint64(0) << (64 - count); }

constexpr qint64 ReadBlock = 4 << 20;
constexpr quint32 LargestMaximum = 4 << 20;
constexpr quint32 WholeChunkLimit = 64 << 10;
// Files below this are cut into 4 KiB chunks on average. An updater
// fetches only the parts of an index its old copy lacks (ChunkGroups.h),
// so smaller chunks fetch fewer bytes around each change: 1.13 % of a
// 64 MiB file against 1.42 % at 8 KiB (bench/chunk_update.sh). Larger
// files keep 8 KiB, so that publishing a gibibyte writes half as many
// chunk files.
constexpr qint64 SmallChunksBelow = qint64(256) << 20;
} // namespace

TChunkParameters DefaultChunkParameters() { return {2048, 8192, 32768}; }

bool IsWholeChunk(qint64 size) { return size < WholeChunkLimit; }

TChunkParameters ChunkParametersFor(qint64 size)
{
    if (IsWholeChunk(size))
        return {WholeChunkLimit, 2 * WholeChunkLimit, 4 * WholeChunkLimit};
    return size < SmallChunksBelow ? TChunkParameters{1024, 4096, 16384} : DefaultChunkParameters();
}

bool AreUsableChunkParameters(const TChunkParameters &parameters)
{
    return std::has_single_bit(parameters.average) && parameters.minimum >= 64 &&
           parameters.minimum < parameters.average && parameters.average < parameters.maximum &&
           parameters.maximum <= LargestMaximum;
}

qsizetype ChunkLength(QByteArrayView data, const TChunkParameters &parameters)
{
    const qsizetype size = data.size();
    if (size <= qsizetype(parameters.minimum))
        return size;
    const qsizetype end = std::min(size, qsizetype(parameters.maximum));
    const qsizetype normal = std::min(end, qsizetype(parameters.average));
    // Normalized chunking: a stricter test before the average size and a
    // looser one after it keep most chunks near the average, so that a
    // change costs about one average chunk beyond itself.
    const int bits = std::countr_zero(parameters.average);
    const quint64 strict = TopBits(bits + 2);
    const quint64 loose = TopBits(bits - 2);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    quint64 rolling = 0;
    qsizetype i = parameters.minimum;
    for (; i < normal; ++i) {
        rolling = (rolling << 1) + Gear[bytes[i]];
        if ((rolling & strict) == 0)
            return i + 1;
    }
    for (; i < end; ++i) {
        rolling = (rolling << 1) + Gear[bytes[i]];
        if ((rolling & loose) == 0)
            return i + 1;
    }
    return end;
}

bool ForEachChunk(const QString &path, const TChunkParameters &parameters,
                  const std::function<void(qint64 offset, QByteArrayView chunk)> &chunk)
{
    TSharedFileReader file(path);
    if (!file.IsOpen())
        return false;
    QByteArray buffer(std::max(ReadBlock, 2 * qint64(parameters.maximum)), Qt::Uninitialized);
    qsizetype start = 0;
    qsizetype end = 0;
    bool atEnd = false;
    qint64 offset = 0;
    for (;;) {
        if (!atEnd && end - start < qsizetype(parameters.maximum)) {
            std::copy(buffer.data() + start, buffer.data() + end, buffer.data());
            end -= start;
            start = 0;
            while (!atEnd && end < buffer.size()) {
                const qint64 read = file.Read(buffer.data() + end, buffer.size() - end);
                atEnd = read == 0;
                end += read;
            }
        }
        if (start == end)
            return true;
        const QByteArrayView rest(buffer.data() + start, end - start);
        const qsizetype length = ChunkLength(rest, parameters);
        chunk(offset, rest.first(length));
        offset += length;
        start += length;
    }
}

} // namespace varnix
