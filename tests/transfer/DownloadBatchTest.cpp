#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

using varnix::test::Controls;

using namespace varnix;
using test::Route;

namespace {
QByteArray Content(int size, char fill) { return QByteArray(size, fill); }

class Batch : public ::testing::Test {
protected:
    // Queues /name from the server into the program folder and lists it as
    // a ticked row, as a product download does.
    void Queue(const QString &name, const QString &folder = {})
    {
        const QString relative = folder.isEmpty() ? name : folder + u'/' + name;
        QDir().mkpath(QFileInfo(program.PathOf(relative)).absolutePath());
        form.Products().QueueDownload(server.Host(), u'/' + relative, program.PathOf(relative));
    }
    QListWidgetItem *AddRow(const QString &name)
    {
        auto *row = new QListWidgetItem(name, Controls(form).memFiles);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(Qt::Checked);
        return row;
    }
    QStringList Rows() const
    {
        QStringList names;
        for (int i = 0; i < Controls(form).memFiles->count(); ++i)
            names << Controls(form).memFiles->item(i)->text();
        return names;
    }
    // Runs the batch with `sample` called every few milliseconds meanwhile.
    bool RunSampled(const std::function<void()> &sample)
    {
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, sample);
        sampler.start(2);
        return form.Products().RunDownloadBatch();
    }

    test::LoopbackHttpServer server;
    test::TestProgram program;
    TmainForm form{program.Services(server.Host(), server.Host())};
};

TEST_F(Batch, FortyFiveJobsRunThirtyAtOnceAndAFreedSlotIsRefilledAtOnce)
{
    // f0 ends at once, f1..f29 take about a second, the rest end at once.
    for (int i = 0; i < 45; ++i) {
        const QString name = QStringLiteral("f%1.bin").arg(i);
        const QByteArray body = Content(8192, static_cast<char>('a' + i % 26));
        server.Serve("/" + name.toLatin1(), i >= 1 && i < 30 ? Route::Drip(body, 512, 60) : Route::Ok(body));
        AddRow(name);
        Queue(name);
    }
    const qsizetype requestsBefore = server.Requests().size();
    bool thirtyFirstSeen = false;
    QStringList rowsWhenThirtyFirstStarted;
    QStringList statuses;
    const bool result = RunSampled([&] {
        statuses << Controls(form).lblStatus->text();
        if (!thirtyFirstSeen && server.Requests().size() - requestsBefore >= 31) {
            thirtyFirstSeen = true;
            rowsWhenThirtyFirstStarted = Rows();
        }
    });

    EXPECT_TRUE(result);
    EXPECT_LE(server.MaxConcurrentConnections(), 30);
    EXPECT_GE(server.MaxConcurrentConnections(), 29);
    // The 31st started while the slow 29 were all still running: f0's slot
    // was free once its body was in, before it reached its place.
    ASSERT_TRUE(thirtyFirstSeen);
    EXPECT_EQ(program.ReadFile(QStringLiteral("f0.bin")), Content(8192, 'a'));
    for (int i = 1; i < 30; ++i)
        EXPECT_TRUE(rowsWhenThirtyFirstStarted.contains(QStringLiteral("f%1.bin").arg(i))) << i;
    EXPECT_TRUE(statuses.contains(QStringLiteral("Downloading: 0 / 45 files (up to 30 at once)")));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(Controls(form).ProgressBarTotal->maximum(), 45);
    EXPECT_EQ(Controls(form).ProgressBarTotal->value(), 45);
    EXPECT_EQ(Controls(form).ProgressBar1->maximum(), 1000);
    EXPECT_EQ(Controls(form).ProgressBar1->value(), 1000);
    EXPECT_EQ(Controls(form).lblStatus->text(), QStringLiteral("Download complete"));
    EXPECT_TRUE(form.Products().DownloadJobs.isEmpty());
    EXPECT_EQ(program.ReadFile(QStringLiteral("f44.bin")), Content(8192, 'a' + 44 % 26));
    EXPECT_TRUE(program.boxes.shown.empty());
}

TEST_F(Batch, UnknownLengthKeepsTheBarMovingAndShowsAQuestionMark)
{
    server.Serve("/open.bin", [] {
        Route route = Route::Drip(Content(4096, 'x'), 512, 40);
        route.framing = Route::Framing::CloseDelimited;
        return route;
    }());
    AddRow(QStringLiteral("open.bin"));
    Queue(QStringLiteral("open.bin"));
    bool sawSizes = false;
    bool alwaysMarquee = true;
    const bool result = RunSampled([&] {
        const auto text = form.Products().View().FileProgress(QStringLiteral("open.bin"));
        const bool running = Controls(form).memFiles->count() == 1; // the row goes when the file has arrived
        if (!running || !text || !text->endsWith(QStringLiteral(" / ?")))
            return;
        sawSizes = true;
        alwaysMarquee = alwaysMarquee && Controls(form).ProgressBar1->maximum() == 0;
    });
    EXPECT_TRUE(result);
    EXPECT_TRUE(sawSizes);
    EXPECT_TRUE(alwaysMarquee);
    EXPECT_EQ(Controls(form).ProgressBar1->maximum(), 1000); // normal again afterwards
    EXPECT_EQ(program.ReadFile(QStringLiteral("open.bin")), Content(4096, 'x'));
}

// A refused file and a destination that cannot be replaced (a folder in
// its place) both fail; each is marked, listed in one box, and keeps its
// ticked row and what was on disk, while the third file arrives.
TEST_F(Batch, FailedFilesAreMarkedListedAndStaySelected)
{
    server.Serve("/missing.dll", Route::Status(404));
    server.Serve("/blocked.dll", Route::Ok("new"));
    server.Serve("/good.dll", Route::Ok("good"));
    program.WriteFile(QStringLiteral("missing.dll"), "old");
    program.WriteFile(QStringLiteral("blocked.dll/inside.txt"), "kept");
    for (const char *name : {"missing.dll", "blocked.dll", "good.dll"}) {
        AddRow(QString::fromLatin1(name));
        Queue(QString::fromLatin1(name));
    }
    QStringList marks;
    program.boxes.onShow = [&](const TMessageBoxRequest &) {
        for (const char *name : {"missing.dll", "blocked.dll"})
            marks << form.Products().View().FileProgress(QString::fromLatin1(name)).value_or(QString());
        marks << Controls(form).lblStatus->text();
    };

    EXPECT_FALSE(form.Products().RunDownloadBatch());

    ASSERT_EQ(program.boxes.shown.size(), 1u);
    const TMessageBoxRequest &box = program.boxes.shown.front();
    EXPECT_EQ(box.caption, QStringLiteral("Varnix Updater"));
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // One entry per failed file, each ended by a line break; the rename's
    // system error text has a line break of its own.
    EXPECT_TRUE(box.text.contains(QStringLiteral("missing.dll: HTTP 404\n"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QStringLiteral("blocked.dll: System Error.  Code: %1.\n").arg(EISDIR)));
    EXPECT_TRUE(box.text.endsWith(u'\n'));
    EXPECT_EQ(marks, (QStringList{QStringLiteral("Failed - retry"), QStringLiteral("Failed - retry"),
                                  QStringLiteral("Some downloads failed. Failed files remain selected.")}));

    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("missing.dll"), QStringLiteral("blocked.dll")}));
    for (int i = 0; i < Controls(form).memFiles->count(); ++i)
        EXPECT_EQ(Controls(form).memFiles->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(Controls(form).lblStatus->text(),
              QStringLiteral("Some downloads failed. Failed files remain selected."));
    EXPECT_EQ(Controls(form).ProgressBar1->value(), 0);
    EXPECT_EQ(form.Products().View().FileProgress(QStringLiteral("missing.dll")), std::nullopt);
    EXPECT_EQ(program.ReadFile(QStringLiteral("missing.dll")), "old");
    EXPECT_EQ(program.ReadFile(QStringLiteral("blocked.dll/inside.txt")), "kept");
    EXPECT_EQ(program.ReadFile(QStringLiteral("good.dll")), "good");
    EXPECT_FALSE(QFile::exists(program.PathOf(QStringLiteral("blocked.dll.download-part"))));
}

// A file that the server refuses for a moment is tried again, and its row
// says so while it waits.
TEST_F(Batch, ATransientFailureIsRetriedAndItsRowSaysSo)
{
    Route busy = Route::Status(503);
    busy.headers.emplace_back("Retry-After", "1");
    server.ServeInTurn("/busy.dll", {busy, Route::Ok("fine")});
    AddRow(QStringLiteral("busy.dll"));
    Queue(QStringLiteral("busy.dll"));
    QStringList texts;
    EXPECT_TRUE(RunSampled([&] {
        texts << form.Products().View().FileProgress(QStringLiteral("busy.dll")).value_or(QString());
    }));
    EXPECT_TRUE(texts.contains(QStringLiteral("Retrying (1 of 3)..."))) << texts.join(u'|').toStdString();
    EXPECT_EQ(program.ReadFile(QStringLiteral("busy.dll")), "fine");
    EXPECT_TRUE(program.boxes.shown.empty());
}

TEST_F(Batch, OneJobPerDestinationAndOneNameInTwoFolders)
{
    server.Serve("/one/same.dll", Route::Ok("first"));
    server.Serve("/two/same.dll", Route::Ok("second"));
    AddRow(QStringLiteral("same.dll"));
    AddRow(QStringLiteral("SAME.DLL"));
    Queue(QStringLiteral("same.dll"), QStringLiteral("one"));
    form.Products().QueueDownload(server.Host(), QStringLiteral("/elsewhere"),
                                  program.PathOf(QStringLiteral("ONE/SAME.dll")));
    Queue(QStringLiteral("same.dll"), QStringLiteral("two"));
    ASSERT_EQ(form.Products().DownloadJobs.size(), 2);

    EXPECT_TRUE(form.Products().RunDownloadBatch());
    EXPECT_EQ(program.ReadFile(QStringLiteral("one/same.dll")), "first");
    EXPECT_EQ(program.ReadFile(QStringLiteral("two/same.dll")), "second");
    EXPECT_TRUE(Rows().isEmpty()); // each success takes the first row of that name
}

TEST_F(Batch, EmptyJobListChangesNothing)
{
    Controls(form).lblStatus->setText(QStringLiteral("before"));
    Controls(form).ProgressBar1->setValue(7);
    Controls(form).ProgressBarTotal->setValue(3);
    form.Tray().Timer1->start(60000);
    EXPECT_TRUE(form.Products().RunDownloadBatch());
    EXPECT_EQ(Controls(form).lblStatus->text(), QStringLiteral("before"));
    EXPECT_EQ(Controls(form).ProgressBar1->value(), 7);
    EXPECT_EQ(Controls(form).ProgressBarTotal->value(), 3);
    EXPECT_TRUE(form.Tray().Timer1->isActive());
}

TEST_F(Batch, TimerRunsAgainOnlyWhenItRanBeforeAndAutoCheckIsOn)
{
    server.Serve("/t.bin", Route::Ok("t"));
    const struct {
        bool running;
        bool autoCheck;
        bool after;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto &c : cases) {
        c.running ? form.Tray().Timer1->start(60000) : form.Tray().Timer1->stop();
        form.Tray().miAutoCheck->setChecked(c.autoCheck);
        Queue(QStringLiteral("t.bin"));
        bool stoppedDuringBatch = true;
        EXPECT_TRUE(
            RunSampled([&] { stoppedDuringBatch = stoppedDuringBatch && !form.Tray().Timer1->isActive(); }));
        EXPECT_TRUE(stoppedDuringBatch);
        EXPECT_EQ(form.Tray().Timer1->isActive(), c.after) << c.running << c.autoCheck;
    }
}
// Killed in the middle of a batch, the process leaves every destination
// with its old content or the whole new one; the next download overwrites
// what it left beside them.
TEST_F(Batch, AKilledBatchLeavesNoHalfWrittenFile)
{
    constexpr int Files = 10;
    // Larger than the worker's 64 KiB write, so a dripping file shows on disk.
    const QByteArray body = Content(512 * 1024, 'n');
    QFile list(program.PathOf(QStringLiteral("jobs.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (int i = 0; i < Files; ++i) {
        // Even files arrive at once, odd ones drip for about two seconds.
        const QByteArray path = "/f" + QByteArray::number(i);
        server.Serve(path, i % 2 ? Route::Drip(body, 16384, 60) : Route::Ok(body));
        program.WriteFile(QStringLiteral("f%1").arg(i), "old");
        list.write(path + '\t' + program.PathOf(QStringLiteral("f%1").arg(i)).toUtf8() + '\n');
    }
    list.close();
    const auto part = [&](int i) { return program.PathOf(QStringLiteral("f%1.download-part").arg(i)); };

    test::ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral(DOWNLOAD_BATCH), {server.Host(), list.fileName()}));
    const auto midway = [&] {
        for (int i = 0; i < Files; i += 2)
            if (program.ReadFile(QStringLiteral("f%1").arg(i)) != body)
                return false;
        return QFileInfo(part(1)).size() > 0;
    };
    QElapsedTimer waited;
    waited.start();
    while (!midway() && waited.elapsed() < 20000)
        QTest::qWait(5);
    child.Kill();
    ASSERT_TRUE(midway()) << "the batch was not caught midway";

    for (int i = 0; i < Files; ++i) {
        const QByteArray content = program.ReadFile(QStringLiteral("f%1").arg(i));
        EXPECT_TRUE(content == "old" || content == body) << i << " has " << content.size() << " bytes";
    }

    for (int i = 0; i < Files; ++i) {
        server.Serve("/f" + QByteArray::number(i), Route::Ok("fresh"));
        form.Products().QueueDownload(server.Host(), QStringLiteral("/f%1").arg(i),
                                      program.PathOf(QStringLiteral("f%1").arg(i)));
    }
    EXPECT_TRUE(form.Products().RunDownloadBatch());
    for (int i = 0; i < Files; ++i) {
        EXPECT_EQ(program.ReadFile(QStringLiteral("f%1").arg(i)), "fresh") << i;
        EXPECT_FALSE(QFile::exists(part(i))) << i;
    }
}
// The threads the process has now; 0 when it cannot be read.
int ThreadsOf(pid_t process)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    return 0;
}

// However many files a batch has, it runs on the same few threads.
TEST_F(Batch, AFiveThousandFileBatchKeepsItsThreadCount)
{
    constexpr int Files = 5000;
    server.ServeUnlisted(Route::Ok("small"));
    QFile list(program.PathOf(QStringLiteral("jobs.txt")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (int i = 0; i < Files; ++i)
        list.write("/f" + QByteArray::number(i) + '\t' +
                   program.PathOf(QStringLiteral("f%1").arg(i)).toUtf8() + '\n');
    list.close();

    test::ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral(DOWNLOAD_BATCH), {server.Host(), list.fileName()}));
    int most = 0;
    QElapsedTimer waited;
    waited.start();
    while (child.Running() && waited.elapsed() < 120000) {
        most = std::max(most, ThreadsOf(child.Pid()));
        QThread::msleep(5);
    }
    EXPECT_EQ(child.WaitForExit(0), 0);
    EXPECT_EQ(program.ReadFile(QStringLiteral("f%1").arg(Files - 1)), "small");
    // The window's own, the transfer loop, the disk's two, and the odd one
    // the libraries start; thirty transfers at once would show as thirty.
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 12);
}

// Killed while a file whose size the manifest gives arrives, the batch
// leaves its part with what identifies the server's version; the next run
// asks only for the rest.
TEST_F(Batch, TheNextRunResumesWhatAKilledBatchLeft)
{
    QByteArray body(512 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 4099);
    Route slow = Route::Ranges(body, "\"v1\"");
    slow.dripBytes = 16384;
    slow.dripIntervalMs = 60;
    server.Serve("/big", slow);
    program.WriteFile(QStringLiteral("big"), "old");
    const QString part = program.PathOf(QStringLiteral("big.download-part"));
    program.WriteFile(QStringLiteral("jobs.txt"), "/big\t" + program.PathOf(QStringLiteral("big")).toUtf8() +
                                                      '\t' + QByteArray::number(body.size()) + '\n');

    test::ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral(DOWNLOAD_BATCH),
                            {server.Host(), program.PathOf(QStringLiteral("jobs.txt"))}));
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(part).size() == 0 && waited.elapsed() < 20000)
        QTest::qWait(5);
    child.Kill();
    const qint64 kept = QFileInfo(part).size();
    ASSERT_GT(kept, 0) << "the batch was not caught midway";
    EXPECT_EQ(program.ReadFile(QStringLiteral("big")), "old");

    server.Serve("/big", Route::Ranges(body, "\"v1\""));
    form.Products().DownloadJobs.Add({server.Host(),
                                      QStringLiteral("/big"),
                                      program.PathOf(QStringLiteral("big")),
                                      {.size = body.size()}});
    EXPECT_TRUE(form.Products().RunDownloadBatch());
    EXPECT_EQ(program.ReadFile(QStringLiteral("big")), body);
    EXPECT_EQ(server.Requests().back().Header("Range"), "bytes=" + QByteArray::number(kept) + '-');
    EXPECT_FALSE(QFile::exists(part));
}
} // namespace
