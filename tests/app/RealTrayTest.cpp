/*
 * Shows the main window on an X desktop with a tray and examines the balloon that really appears.
 * SetUp skips on other platforms, waits for the tray and builds the form with the real balloon
 * service in place of the recording one. Each test then causes a notice, by minimizing or by
 * StartTrayNotice, finds the balloon among the top-level windows and reads its labels or measures
 * their contrast.
 */
#include "support/ClosedPort.h"
#include "support/TestServices.h"
#include "support/TextContrast.h"
#include "support/Waiting.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace varnix;
using varnix::test::WaitUntil;

namespace {
const QString NoServer = test::ClosedHost();

// The balloon window that Qt draws itself where the desktop has no
// notification service.
QWidget *VisibleBalloon()
{
    // QBalloonTip is internal to Qt, so the window is recognised by its class name instead of a
    // cast.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() &&
            QLatin1String(window->metaObject()->className()) == QLatin1String("QBalloonTip"))
            return window;
    return nullptr;
}

QStringList LabelTexts(const QWidget *window)
{
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// The main window on a desktop with a tray, its balloons shown for real.
class RealTray : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also skips the test body, which would otherwise use a form that was never
        // built.
        if (QApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP()
                << "needs an X display with a tray host (run through on-virtual-desktop --tray-host)";
        ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000))
            << "no tray appeared";
        TAppServices services = program.Services(NoServer, NoServer);
        // Has to be replaced before the form is built from these services.
        services.balloons = TAppServices::ForThisProcess().balloons;
        form = std::make_unique<TmainForm>(services);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Declared before the form, so that the form is destroyed first.
    test::TestProgram program;
    std::unique_ptr<TmainForm> form;
};
} // namespace

TEST_F(RealTray, MinimizingHidesTheWindowAndTheBalloonAppears)
{
    form->setWindowState(Qt::WindowMinimized);
    // The window manager answers in its own time, so the result is polled.
    EXPECT_TRUE(WaitUntil([&] { return form->isHidden(); }, 2000));
    EXPECT_TRUE(form->Tray().TrayIcon1->isVisible());
    QWidget *balloon = nullptr;
    // The condition stores the pointer as well as testing it. It is still null when the wait runs
    // out, hence the ASSERT.
    ASSERT_TRUE(WaitUntil([&] { return (balloon = VisibleBalloon()) != nullptr; })) << "no balloon";
    const QStringList texts = LabelTexts(balloon);
    EXPECT_TRUE(texts.contains(QStringLiteral("Varnix Updater"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(
        texts.contains(QStringLiteral("The updater is running in the system tray. Click this notification "
                                      "or the tray icon to open it.")))
        << texts.join(u'|').toStdString();

    QTest::mouseClick(balloon, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return form->isVisible() && !form->isMinimized(); }, 2000));
}

TEST_F(RealTray, TheBalloonsTextsReadOnItsGround)
{
    form->Tray().StartTrayNotice(QStringLiteral("Status: update is available: Vivodarevu Ded - Main files"));
    QWidget *balloon = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (balloon = VisibleBalloon()) != nullptr; })) << "no balloon";
    // Makes sure that the balloon measured below is the one with this notice.
    ASSERT_EQ(LabelTexts(balloon).filter(QStringLiteral("Status: update is available")).size(), 1)
        << LabelTexts(balloon).join(u'|').toStdString();
    // The poorest text decides, so a single label that is hard to read fails the test.
    EXPECT_GE(test::PoorestTextContrast(*balloon), 4.5);
}
