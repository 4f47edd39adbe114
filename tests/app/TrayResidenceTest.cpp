/*
 * Covers the form's life in the tray: hiding when minimized, delayed balloons and their retry, the
 * ways back to the window, the automatic check and closing. Most tests share a fixture that holds
 * a TestProgram and a form built from it, and drive the form through its Tray() actions and
 * signals. Balloons and message boxes go to recorders in the program, which the tests read
 * afterwards. The last two tests build their own form, because the settings file or the balloon
 * service must be in place before construction.
 */
#include "language/UiLanguages.h"
#include "support/ClosedPort.h"
#include "support/TestServices.h"
#include "support/Waiting.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace varnix;
using varnix::test::WaitUntil;

namespace {
const QString NoServer = test::ClosedHost();
const QString RunningInTray = QStringLiteral(
    "The updater is running in the system tray. Click this notification or the tray icon to open it.");

class TrayResidenceTest : public ::testing::Test {
protected:
    TrayResidenceTest() : form(program.Services(NoServer, NoServer)) {}
    // The language index is global and would otherwise carry over into later tests.
    void TearDown() override { UiLanguageIndex = 0; }

    void SendToTray()
    {
        // Shown first, because a form that was never shown is hidden anyway and would prove
        // nothing.
        form.show();
        form.setWindowState(Qt::WindowMinimized);
    }
    // Qt counts a minimized window as visible, so both have to be asked.
    bool Shown() const { return form.isVisible() && !form.isMinimized(); }

    // Must stay above the form, whose constructor call already uses it.
    test::TestProgram program;
    TmainForm form;
};
} // namespace

TEST_F(TrayResidenceTest, MinimizingHidesTheWindowAndAnnouncesTheTrayLater)
{
    SendToTray();
    EXPECT_TRUE(form.isHidden());
    EXPECT_TRUE(form.Tray().TrayIcon1->isVisible());
    // No events have been waited for since the window was minimized, so a balloon here would have
    // come without any delay.
    EXPECT_TRUE(program.balloons.shown.empty()) << "the balloon waits for its delay";
    ASSERT_TRUE(WaitUntil([&] { return !program.balloons.shown.empty(); }));
    const auto &balloon = program.balloons.shown.front();
    EXPECT_EQ(balloon.title, QStringLiteral("Varnix Updater"));
    EXPECT_EQ(balloon.text, RunningInTray);
    EXPECT_EQ(balloon.timeoutMs, 10000);
    EXPECT_TRUE(balloon.iconVisible);
}

TEST_F(TrayResidenceTest, NoticesWithinTheDelayGiveOneBalloonWithTheLastTextCut)
{
    const QString longText = QString(300, QLatin1Char('x'));
    QElapsedTimer sinceLast;
    form.Tray().StartTrayNotice(QStringLiteral("first"));
    // Shorter than the delay, so the first notice is still pending when the second arrives.
    QTest::qWait(100);
    form.Tray().StartTrayNotice(longText);
    sinceLast.start();
    ASSERT_TRUE(WaitUntil([&] { return !program.balloons.shown.empty(); }));
    // If the first notice's delay ran on, the balloon would come about 100 ms sooner after the
    // second notice.
    EXPECT_GE(sinceLast.elapsed(), 280) << "the second notice restarts the delay";
    // Gives a second, unwanted balloon time to appear before they are counted.
    QTest::qWait(400);
    ASSERT_EQ(program.balloons.shown.size(), 1u);
    // Of the 300 characters the first 255 remain.
    EXPECT_EQ(program.balloons.shown[0].text, longText.left(255));
}

TEST_F(TrayResidenceTest, AFailedBalloonIsRetriedOnceThenReportedOnStandardError)
{
    struct Case {
        int failures;
        size_t balloons;
        bool diagnostic;
    };
    // With one failure the retry succeeds, giving one balloon and no diagnostic. With two failures
    // the retry fails as well, leaving no balloon and the line on standard error.
    for (const Case row : {Case{1, 1, false}, Case{2, 0, true}}) {
        // Both rows use the same form and recorder, so the balloon of the first row has to go.
        program.balloons.shown.clear();
        program.balloons.failures = row.failures;
        ::testing::internal::CaptureStderr();
        form.Tray().StartTrayNotice(QStringLiteral("notice"));
        // Ends when the planned failures are used up, not when a balloon appears, since the second
        // row never gets one.
        WaitUntil([&] { return program.balloons.failures == 0; });
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(program.balloons.shown.size(), row.balloons) << row.failures;
        EXPECT_EQ(errors.find("Varnix tray notification failed: 1\n") != std::string::npos, row.diagnostic)
            << errors;
        EXPECT_TRUE(form.Tray().TrayIcon1->isVisible());
    }
}

TEST_F(TrayResidenceTest, EveryRouteBackRestoresTheWindowInFront)
{
    // The tray icon's signals are emitted directly, so no real tray is needed for a click.
    const std::pair<const char *, std::function<void()>> routes[] = {
        {"click", [&] { emit form.Tray().TrayIcon1->activated(QSystemTrayIcon::Trigger); }},
        {"double click", [&] { emit form.Tray().TrayIcon1->activated(QSystemTrayIcon::DoubleClick); }},
        {"balloon click", [&] { emit form.Tray().TrayIcon1->messageClicked(); }},
        {"Show", [&] { form.Tray().miShow->trigger(); }},
    };
    for (const auto &[name, route] : routes) {
        // Each route starts from the tray again, as the one before it has just brought the window
        // back.
        SendToTray();
        ASSERT_TRUE(form.isHidden()) << name;
        route();
        EXPECT_TRUE(Shown()) << name;
        // The minimized flag must be gone as well, or the window would be back only in name.
        EXPECT_EQ(form.windowState() & Qt::WindowMinimized, 0) << name;
        EXPECT_TRUE(form.Tray().TrayIcon1->isVisible()) << name;
    }
    // Follows the last route, so the window is open at this point and must stay so.
    emit form.Tray().TrayIcon1->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(Shown()) << "the menu opens, the window stays";
}

TEST_F(TrayResidenceTest, AutoCheckClickStoresTheChoiceAndRestartsTheTimer)
{
    ASSERT_TRUE(form.Tray().Timer1->isActive()) << "checked by default";
    // A missing key also reads as 0, so it is the 1 after the second click that proves the choice
    // is written.
    const auto written = [&] {
        return QSettings(program.PathOf(QStringLiteral("Settings/language.ini")), QSettings::IniFormat)
            .value(QStringLiteral("Updates/AutoCheck"))
            .toInt();
    };
    // trigger() acts like a click: it flips the check mark and runs the connected handler.
    form.Tray().miAutoCheck->trigger();
    EXPECT_FALSE(form.Tray().miAutoCheck->isChecked());
    EXPECT_FALSE(form.Tray().Timer1->isActive());
    EXPECT_EQ(written(), 0);

    form.Tray().miAutoCheck->trigger();
    EXPECT_TRUE(form.Tray().Timer1->isActive());
    // 300000 ms are five minutes.
    EXPECT_EQ(form.Tray().Timer1->interval(), 300000);
    EXPECT_EQ(written(), 1);
    EXPECT_TRUE(program.boxes.shown.empty());
}

TEST_F(TrayResidenceTest, ClosingIsRefusedSilentlyDuringATransferAndAllowedAfterIt)
{
    form.show();
    QSignalSpy closed(&form, &TmainForm::Closed);
    // Set by the callback, so that the test cannot pass without a close having been tried during
    // the batch.
    bool attempted = false;
    bool stayedOpen = false;
    size_t boxesMeanwhile = 0;
    // Runs while the batch processes messages between its passes.
    QTimer::singleShot(0, &form, [&] {
        attempted = true;
        // The results are only stored here and checked after the batch, because a later successful
        // close would change them.
        form.Tray().miClose->trigger();
        stayedOpen = form.isVisible() && closed.isEmpty();
        boxesMeanwhile = program.boxes.shown.size();
    });
    // The host is closed, so the download fails, but the batch still processes messages on the
    // way.
    form.Products().QueueDownload(NoServer, QStringLiteral("/a.lua"),
                                  program.PathOf(QStringLiteral("a.lua")));
    form.Products().RunDownloadBatch();
    ASSERT_TRUE(attempted);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(boxesMeanwhile, 0u) << "refused without a message";

    // The same action now goes through. The count of 1 covers the whole test, so the refused
    // attempt sent no signal.
    form.Tray().miClose->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed.size(), 1);
}

TEST(TrayStartUp, AutoCheckOffLeavesTheTimerStopped)
{
    test::TestProgram program;
    // Written before the form is built, because the timer's state is checked right after
    // construction.
    program.WriteFile(QStringLiteral("Settings/language.ini"), "[Updates]\nAutoCheck=0\n");
    TmainForm form(program.Services(NoServer, NoServer));
    EXPECT_FALSE(form.Tray().Timer1->isActive());
    // The interval is set even while the timer is stopped.
    EXPECT_EQ(form.Tray().Timer1->interval(), 300000);
    EXPECT_TRUE(form.Tray().TrayIcon1->isVisible());
    EXPECT_EQ(form.Tray().TrayIcon1->toolTip(), QStringLiteral("Varnix Updater"));
}

TEST(TrayWithoutHost, NoTrayStillRunsAndLeavesOneDiagnosticLine)
{
    test::TestProgram program;
    TAppServices services = program.Services(NoServer, NoServer);
    services.balloons = TAppServices::ForThisProcess().balloons; // the real one; offscreen has no tray
    TmainForm form(services);
    ::testing::internal::CaptureStderr();
    form.Tray().StartTrayNotice(QStringLiteral("notice"));
    // Long enough for the delay and for the retry after it.
    QTest::qWait(500);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The failure is reported on standard error only, as the user gets no message box.
    EXPECT_NE(errors.find("Varnix tray notification failed: 1\n"), std::string::npos) << errors;
    EXPECT_TRUE(program.boxes.shown.empty());
}
