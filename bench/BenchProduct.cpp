/*
 * Builds a product's manifest, its files on disk and the loopback routes that serve them, so that
 * checks and downloads can be measured against it. The constructor does all of this in one pass,
 * naming paths with Relative. The stored paths then feed HashAll, while OnlyLastFileFetched
 * compares what a download left on disk with the body served.
 */
#include "BenchProduct.h"

#include "manifest/Utils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstring>

namespace varnix::bench {

namespace {
// Served at every entry's url.
const QByteArray FileBody = "bench";
} // namespace

TBenchProduct::TBenchProduct(int count, qint64 size, Files files, bool allButLastIgnored) : FCount(count)
{
    FManifest = "<C><Products><P language=\"en\" name=\"Bench\" info=\"i\">";
    QByteArray content(size, '\0');
    // The bytes come from the index: i = 1 gives 7919 >> 5 = 247, and i = 2 gives 494, cut to 238
    // in one byte.
    for (qint64 i = 0; i < size; ++i)
        content[i] = static_cast<char>((i * 7919) >> 5);
    for (int n = 0; n < count; ++n) {
        const QString relative = Relative(n);
        QByteArray hash = "1";
        // Missing files keep the hash "1" and add nothing to FPaths, so HashAll has nothing to
        // read for them.
        if (files == Files::Current) {
            // Every file differs from the others.
            std::memcpy(content.data(), &n, qMin<qint64>(size, sizeof n));
            program.WriteFile(relative, content);
            FPaths << program.PathOf(relative);
            hash = FileHashText(FPaths.last()).toUtf8();
        }
        FManifest += "<F save=\"" + relative.toUtf8() + "\" hash=\"" + hash + "\" url=\"/x\"/>";
    }
    FManifest += "</P></Products></C>";
    FServer.Serve("/updater.xml", test::Route::Ok(FManifest));
    FServer.Serve("/x", test::Route::Ok(FileBody));
    if (allButLastIgnored)
        WriteIgnoreList();
}

QString TBenchProduct::Relative(int index)
{
    // Index 1234 gives Files/1/f1234.bin, so at most 1000 files share a folder.
    return QStringLiteral("Files/%1/f%2.bin").arg(index / 1000).arg(index);
}

// Written whole in the store's format: adding thousands of names one by one
// would rewrite the file for each.
void TBenchProduct::WriteIgnoreList() const
{
    // With three files this names f0.bin and f1.bin; with one it names none.
    QByteArray config = "<config><products><product name=\"Bench\" language=\"en\"><filestoignore>";
    for (int n = 0; n + 1 < FCount; ++n)
        config += "<file name=\"f" + QByteArray::number(n) + ".bin\"/>";
    program.WriteFile(QStringLiteral("Settings/updaterConfig.xml"),
                      config + "</filestoignore></product></products></config>");
}

void TBenchProduct::EnterFolder() const { QDir::setCurrent(program.Folder()); }

void TBenchProduct::HashAll() const
{
    for (const QString &path : FPaths)
        benchmark::DoNotOptimize(FileHashText(path));
}

bool TBenchProduct::OnlyLastFileFetched() const
{
    int found = 0;
    for (QDirIterator files(program.PathOf(QStringLiteral("Files")), QDir::Files,
                            QDirIterator::Subdirectories);
         files.hasNext(); files.next())
        ++found;
    QFile last(LastFile());
    return found == 1 && last.open(QIODevice::ReadOnly) && last.readAll() == FileBody;
}

} // namespace varnix::bench
