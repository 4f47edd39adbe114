// FileHashText against reading the same files without hashing, side by side
// in one process: one large file in the page cache and many small files.
#include "manifest/Utils.h"
#include "platform/SharedFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <array>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace varnix;

namespace {
// Both plain readers use this buffer size, so a difference between them doesn't come from the size
// of their reads.
constexpr qint64 ChunkSize = 32768;
constexpr qint64 LargeSize = qint64(1) << 30;
constexpr int SmallCount = 10000;
constexpr qint64 SmallSize = 4096;

// The paths lie inside the folder, so they are good only as long as this object lives.
struct TBenchFiles {
    QTemporaryDir folder;
    QString large;
    QStringList small;
};

// Sizes must be multiples of four: the block is filled in whole 32-bit words, and a remainder
// would stay uninitialized. 4096 bytes take one block of 1024 words, the large file 1024 blocks of
// 1 MiB.
void WriteRandom(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(qMin<qint64>(size, 1 << 20), Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block.constData(), qMin<qint64>(block.size(), size - written));
    }
}

// Made once per process and read once, so every run finds them cached.
const TBenchFiles &Files()
{
    // Destroyed at exit, which removes the folder.
    static const std::unique_ptr<TBenchFiles> files = [] {
        auto made = std::make_unique<TBenchFiles>();
        made->large = made->folder.filePath(QStringLiteral("large.bin"));
        WriteRandom(made->large, LargeSize);
        QDir(made->folder.path()).mkdir(QStringLiteral("small"));
        for (int i = 0; i < SmallCount; ++i) {
            made->small << made->folder.filePath(QStringLiteral("small/%1.bin").arg(i));
            WriteRandom(made->small.constLast(), SmallSize);
        }
        // The checksums are thrown away; reading the files to their end is what brings them into
        // the page cache.
        FileCrc32(made->large);
        for (const QString &path : made->small)
            FileCrc32(path);
        return made;
    }();
    return *files;
}

// The same opening and reading as the checksum, without the checksum.
qint64 ReadLikeTheChecksum(const QString &path)
{
    TSharedFileReader file(path);
    if (!file.IsOpen())
        return 0;
    std::array<char, ChunkSize> buffer;
    qint64 total = 0;
    // A read of 0 bytes ends the loop. The total is returned so that the caller has a result to
    // keep alive.
    while (const qint64 read = file.Read(buffer.data(), ChunkSize))
        total += read;
    return total;
}

// The bare system calls: the floor for any reader of the file.
qint64 ReadWithSystemCalls(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::array<char, ChunkSize> buffer;
    qint64 total = 0;
    // Stops at the end of the file (0) and on a read error (-1) alike, returning what was read
    // until then.
    for (ssize_t read; (read = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += read;
    ::close(fd);
    return total;
}

// Linux gives ru_maxrss in KiB, so 51200 becomes 50 MiB. It is the peak of the whole process and
// never falls, so a benchmark also reports what earlier ones reached.
double MaxResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The reader is a template argument, so each one gets its own instance to register. Files() is
// called before the loop to keep the making of files out of the measured time.
template <qint64 (*Read)(const QString &)> void LargeFile(benchmark::State &state)
{
    const QString &path = Files().large;
    for (auto _ : state)
        benchmark::DoNotOptimize(Read(path));
    state.SetBytesProcessed(state.iterations() * LargeSize);
    state.counters["max_rss_MiB"] = MaxResidentMiB();
}

template <qint64 (*Read)(const QString &)> void SmallFiles(benchmark::State &state)
{
    const QStringList &paths = Files().small;
    for (auto _ : state) {
        for (const QString &path : paths)
            benchmark::DoNotOptimize(Read(path));
    }
    // One iteration reads the whole set: 10000 * 4096 = 40,960,000 bytes.
    state.SetBytesProcessed(state.iterations() * SmallCount * SmallSize);
    state.counters["max_rss_MiB"] = MaxResidentMiB();
}

// Gives FileHashText the signature the templates take. The 0 does no harm, as throughput is worked
// out from the constants and not from what a reader returns.
qint64 HashFileText(const QString &path)
{
    benchmark::DoNotOptimize(FileHashText(path));
    return 0;
}
} // namespace

// Real time makes waiting for the system count, which CPU time would leave out.
BENCHMARK(LargeFile<ReadWithSystemCalls>)
    ->Name("large/read_syscalls")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LargeFile<ReadLikeTheChecksum>)->Name("large/read")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LargeFile<HashFileText>)->Name("large/hash")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SmallFiles<ReadWithSystemCalls>)
    ->Name("small/read_syscalls")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(SmallFiles<ReadLikeTheChecksum>)->Name("small/read")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SmallFiles<HashFileText>)->Name("small/hash")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Makes and caches the files up front, so that the first benchmark doesn't bear that cost.
    Files();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
