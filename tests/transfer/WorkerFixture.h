#pragma once
#include "support/LoopbackHttpServer.h"
#include "transfer/ParallelDownloads.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varnix::test {

// Bytes without a short period, so that a piece put in the wrong place
// shows.
inline QByteArray Pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(static_cast<quint32>(size));
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void WriteAll(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Workers against a loopback server, into a folder of their own.
class WorkerTest : public ::testing::Test {
protected:
    QString Destination() const { return FFolder.filePath(QStringLiteral("file.bin")); }
    QString InFolder(const QString &name) const { return FFolder.filePath(name); }
    QStringList FilesInFolder() const
    {
        return QDir(FFolder.path()).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    }

    // Runs a worker on `path` to its end; returns its ErrorText.
    QString Download(const QByteArray &path, const QString &destination, TTransferOptions options = {})
    {
        TFileDownload worker(server.Host(), QString::fromLatin1(path), destination, std::move(options));
        worker.Start();
        worker.WaitUntilEnded();
        worker.GetProgress(received, expected);
        arrivedCrc32 = worker.ArrivedCrc32();
        return worker.ErrorText;
    }

    LoopbackHttpServer server;
    qint64 received = 0;
    qint64 expected = 0;
    std::optional<std::uint32_t> arrivedCrc32;

private:
    QTemporaryDir FFolder;
};

} // namespace varnix::test
