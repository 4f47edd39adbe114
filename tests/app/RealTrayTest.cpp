#include "window/frmMain.h"
#include "support/TestServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include "support/ClosedPort.h"
#include "support/Waiting.h"

using varnix::test::ClosedHost;
using varnix::test::WaitUntil;

using namespace varnix;

namespace {
const QString NoServer = ClosedHost();


// The balloon window that Qt draws itself where the tray host has none.
QWidget *VisibleBalloon()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && QLatin1String(window->metaObject()->className()) == QLatin1String("QBalloonTip"))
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
} // namespace

TEST(RealTray, MinimizingHidesTheWindowAndTheBalloonAppears)
{
    if (QApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display with a tray host (run through with-tray-host)";
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000)) << "no tray appeared";

    test::TestProgram program;
    AppServices services = program.Services(NoServer, NoServer);
    services.balloons = AppServices::ForThisProcess().balloons;
    TmainForm form(services);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    form.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(WaitUntil([&] { return form.isHidden(); }, 2000));
    EXPECT_TRUE(form.TrayIcon1->isVisible());
    QWidget *balloon = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (balloon = VisibleBalloon()) != nullptr; }, 5000)) << "no balloon";
    const QStringList texts = LabelTexts(balloon);
    EXPECT_TRUE(texts.contains(QStringLiteral("Varnix Updater"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("The updater is running in the system tray. Click this notification "
                                              "or the tray icon to open it.")))
        << texts.join(u'|').toStdString();

    QTest::mouseClick(balloon, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return form.isVisible() && !form.isMinimized(); }, 2000));
}
