// The chunk store's publisher and the updater's plan and assembly as
// commands, for bench/chunk_store.sh:
//   publish STORE MIN:AVG:MAX|auto LEVEL FILE...  prints each file's index name
//   needs STORE INDEX|@FILE SEED...           prints what an update must fetch
//                                             (each index, then its chunks),
//                                             one store path a line
//   assemble STORE INDEX OUT SEED...          writes the new file from the
//                                             seeds and the store's chunks
#include "chunks/ChunkAssembler.h"
#include "chunks/ChunkStore.h"
#include "platform/FolderHandle.h"
#include "platform/SystemErrors.h"
#include "platform/TError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

using namespace varnix;

namespace {
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

void Print(const QString &line) { std::printf("%s\n", qPrintable(line)); }

int Publish(const QStringList &arguments)
{
    // "auto": the publisher's choice for each file.
    const QStringList sizes = arguments[1].split(u':');
    std::optional<TChunkParameters> parameters;
    if (sizes.size() == 3)
        parameters = TChunkParameters{sizes[0].toUInt(), sizes[1].toUInt(), sizes[2].toUInt()};
    for (const QString &file : arguments.mid(3))
        Print(PublishChunks(file, arguments[0], parameters, arguments[2].toInt()).indexName);
    return 0;
}

int Needs(const QStringList &arguments)
{
    const QDir store(arguments[0]);
    // "@FILE" names a file of index names, one a line: a whole install.
    const QStringList indexes =
        arguments[1].startsWith(u'@')
            ? QString::fromUtf8(ReadAll(arguments[1].mid(1))).split(u'\n', Qt::SkipEmptyParts)
            : QStringList{arguments[1]};
    QSet<TChunkHash> listed;
    qint64 reused = 0, fetched = 0;
    for (const QString &name : indexes) {
        const TChunkIndex index =
            ReadChunkIndex(ReadAll(store.filePath(name)), std::numeric_limits<qint64>::max());
        const TChunkPlan plan = PlanChunks(index, QString(), arguments.mid(2));
        Print(name);
        for (const TChunkEntry &chunk : plan.fetch)
            if (!listed.contains(chunk.hash)) {
                listed.insert(chunk.hash);
                Print(ChunkName(chunk.hash));
            }
        reused += plan.reusedBytes;
        fetched += plan.fetchedBytes;
    }
    std::fprintf(stderr, "%lld chunks to fetch; bytes reused %lld, fetched %lld (plain)\n",
                 qlonglong(listed.size()), reused, fetched);
    return 0;
}

int Assemble(const QStringList &arguments)
{
    const QDir store(arguments[0]);
    const TChunkIndex index =
        ReadChunkIndex(ReadAll(store.filePath(arguments[1])), std::numeric_limits<qint64>::max());
    const TChunkPlan plan = PlanChunks(index, arguments[2], arguments.mid(3));
    const QFileInfo part(arguments[2]);
    int error = 0;
    const auto folder = TFolderHandle::Open(part.path(), error);
    if (!folder)
        throw TError(QStringLiteral("%1: %2").arg(part.path(), SystemErrorText(error)));
    TChunkAssembler assembler(*folder, part.fileName(), index, plan);
    assembler.CopyReused();
    for (const TChunkEntry &chunk : assembler.ChunksToFetch())
        assembler.AddFetched(chunk.hash, ReadAll(store.filePath(ChunkName(chunk.hash))));
    return assembler.IsComplete() ? 0 : 1;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    try {
        if (command == u"publish" && arguments.size() >= 4)
            return Publish(arguments);
        if (command == u"needs" && arguments.size() >= 2)
            return Needs(arguments);
        if (command == u"assemble" && arguments.size() >= 3)
            return Assemble(arguments);
    } catch (const TError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    std::fprintf(stderr, "usage: see the head of ChunkStoreBench.cpp\n");
    return 2;
}
