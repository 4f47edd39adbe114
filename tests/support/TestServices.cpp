#include "TestServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSystemTrayIcon>

namespace varnix::test {

QMessageBox::StandardButton RecordingMessageBoxes::Show(const TMessageBoxRequest &request)
{
    shown.push_back(request);
    // Runs before an answer is taken, so an answer queued inside onShow can still serve this box.
    if (onShow)
        onShow(request);
    if (!FAnswers.empty()) {
        const auto answer = FAnswers.front();
        FAnswers.pop_front();
        return answer;
    }
    return request.defaultButton != QMessageBox::NoButton ? request.defaultButton : QMessageBox::Ok;
}

bool RecordingProcessStarter::StartDetached(const QString &program, const QStringList &arguments,
                                            const QString &workingFolder, QString &error)
{
    started.push_back({program, arguments, workingFolder});
    error = failWith;
    return failWith.isEmpty();
}

int RecordingTrayBalloons::Show(QSystemTrayIcon &icon, const QString &title, const QString &text,
                                int timeoutMs)
{
    // A failing call uses up one of `failures` and leaves `shown` as it was.
    if (failures > 0) {
        --failures;
        return failWith;
    }
    shown.push_back({title, text, timeoutMs, icon.isVisible()});
    return 0;
}

TestProgram::TestProgram() { WriteFile(QStringLiteral("Varnix Updater"), "program"); }

TestProgram::TestProgram(const QString &parentFolder) : TestFolder(parentFolder)
{
    WriteFile(QStringLiteral("Varnix Updater"), "program");
}

TAppServices TestProgram::Services(const QString &catalogueHost, const QString &botHost)
{
    return {PathOf(QStringLiteral("Varnix Updater")),
            {catalogueHost, botHost},
            &boxes,
            &urls,
            &processes,
            {},
            &balloons,
            timeouts,
            std::chrono::milliseconds(10),
            manifestKey};
}

} // namespace varnix::test
