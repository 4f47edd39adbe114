#pragma once
#include "QtPrinting.h"
#include "support/TestFolder.h"
#include "window/AppServices.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

namespace varnix::test {

// Message boxes answered by the test: each shown box is recorded, and the
// next queued answer (else the box's default button, else OK) is returned.
class RecordingMessageBoxes final : public TMessageBoxes {
public:
    QMessageBox::StandardButton Show(const TMessageBoxRequest &request) override;
    void SetNextAnswer(QMessageBox::StandardButton answer) { FAnswers.push_back(answer); }

    std::vector<TMessageBoxRequest> shown;
    // Runs while a box is "open", e.g. to look at the window meanwhile.
    std::function<void(const TMessageBoxRequest &)> onShow;

private:
    std::deque<QMessageBox::StandardButton> FAnswers;
};

class RecordingUrlOpener final : public TUrlOpener {
public:
    void Open(const QString &address) override { opened << address; }
    QStringList opened;
};

class RecordingProcessStarter final : public TProcessStarter {
public:
    bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                       QString &error) override;
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    std::vector<Start> started;
    QString failWith; // non-empty: every start fails with this text
};

// Balloons recorded instead of shown; the next `failures` calls fail with
// `failWith`, as a desktop without a tray would.
class RecordingTrayBalloons final : public TTrayBalloons {
public:
    int Show(QSystemTrayIcon &icon, const QString &title, const QString &text, int timeoutMs) override;
    struct Balloon {
        QString title;
        QString text;
        int timeoutMs;
        bool iconVisible;
    };
    std::vector<Balloon> shown;
    int failures = 0;
    int failWith = NoSystemTray;
};

// A fresh program folder with the fake program file in it, and the seams
// a window needs; hosts point wherever the test says.
class TestProgram : public TestFolder {
public:
    TestProgram();
    explicit TestProgram(const QString &parentFolder);
    TAppServices Services(const QString &catalogueHost, const QString &botHost);

    RecordingMessageBoxes boxes;
    RecordingUrlOpener urls;
    RecordingProcessStarter processes;
    RecordingTrayBalloons balloons;
    // The window's transfer time-outs; a test may shorten them before it
    // makes the window. Retry pauses are always short in tests.
    THttpTimeouts timeouts;
    // The maker's key the window's manifests must be signed with; none by
    // default, as in a build without one.
    QString manifestKey;
};

} // namespace varnix::test
