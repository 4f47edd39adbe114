#pragma once
#include "support/LoopbackHttpServer.h"
#include "support/TestServices.h"

#include <QStringList>

namespace varnix::bench {

// A program folder with the files of one catalogue product "Bench" in
// "en", and its manifest on a loopback catalogue host.
class TBenchProduct {
public:
    enum class Files { Current, Missing };
    // `count` files of `size` bytes, all current or all missing. With
    // `allButLastIgnored`, the ignore list names every file but the last,
    // so a check lists one ticked row among unticked ones.
    TBenchProduct(int count, qint64 size, Files files, bool allButLastIgnored = false);

    // Each benchmark makes the folder of its own product the working folder
    // before a run: the window changes it when it opens, and a check reads
    // its files relative to it.
    void EnterFolder() const;
    // FileHashText over every file, as the check would hash them alone.
    void HashAll() const;

    int Count() const { return FCount; }
    const QByteArray &Manifest() const { return FManifest; }
    QString Host() const { return FServer.Host(); }
    // The file of the last entry, the one that stays ticked.
    QString LastFile() const { return program.PathOf(Relative(FCount - 1)); }
    // Whether the last file, and no other, is in the program folder with
    // the content served for it.
    bool OnlyLastFileFetched() const;

    test::TestProgram program;

private:
    static QString Relative(int index);
    void WriteIgnoreList() const;

    int FCount;
    QByteArray FManifest;
    QStringList FPaths;
    test::LoopbackHttpServer FServer;
};

} // namespace varnix::bench
