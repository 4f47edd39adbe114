#include "support/ClosedPort.h"
#include "support/FocusedControl.h"
#include "support/TestServices.h"
#include "support/Waiting.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

// Runs on desktops whose frames are real: under a window manager on a
// virtual X display, and offscreen with two screens side by side.

using namespace varnix;
using varnix::test::FocusedControl;
using varnix::test::WaitUntil;

namespace {
const QString NoServer = test::ClosedHost();

// A window's frame once the desktop has put one around it and shows it;
// none before.
QRect FrameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    if (!handle || !handle->isExposed() || handle->frameMargins().isNull())
        return {};
    return window.geometry().marginsAdded(handle->frameMargins());
}

// Centred to the half pixel that odd sizes leave: the doubled centres
// differ by at most 1.
bool CentredOn(const QRect &inner, const QRect &outer)
{
    const QPoint offset = QPoint(2 * inner.x() + inner.width(), 2 * inner.y() + inner.height()) -
                          QPoint(2 * outer.x() + outer.width(), 2 * outer.y() + outer.height());
    return !inner.isEmpty() && std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
}
} // namespace

TEST(WindowPlacement, MainWindowFirstShowsCentredOnTheScreenOfThePointer)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        QCursor::setPos(screen->geometry().topLeft() + QPoint(10, 10));
        test::TestProgram program;
        TmainForm form(program.Services(NoServer, NoServer));
        form.show();
        EXPECT_TRUE(WaitUntil([&] { return CentredOn(FrameOf(form), screen->geometry()); }))
            << screen->name().toStdString() << " frame " << FrameOf(form) << " screen " << screen->geometry();

        // Back from the tray it stays where the user left it.
        const QRect moved = FrameOf(form).translated(-20, 15);
        form.setGeometry(form.geometry().translated(-20, 15));
        ASSERT_TRUE(WaitUntil([&] { return FrameOf(form) == moved; }))
            << FrameOf(form) << " not at " << moved;
        form.hide();
        form.show();
        EXPECT_TRUE(WaitUntil([&] { return FrameOf(form) == moved; }))
            << FrameOf(form) << " not at " << moved;
    }
}

TEST(WindowPlacement, LinkWindowsStandCentredOverTheMainWindowsFrame)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !FrameOf(form).isEmpty(); })) << "the main window got no frame";
    // Away from the screen's centre, so that over the window is not on the
    // screen.
    const QPoint away = QPoint(40, 30) - FrameOf(form).topLeft();
    const QRect mainFrame = FrameOf(form).translated(away);
    form.setGeometry(form.geometry().translated(away));
    ASSERT_TRUE(WaitUntil([&] { return FrameOf(form) == mainFrame; })) << FrameOf(form);

    for (QPushButton *button : {test::Controls(form).btnResource, test::Controls(form).btnContacts,
                                test::Controls(form).btnBotKeys}) {
        QRect linkFrame;
        QElapsedTimer clock;
        // Looks at the window while its modal loop runs, then closes it.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (!clock.isValid())
                clock.start();
            linkFrame = FrameOf(*modal);
            if (CentredOn(linkFrame, mainFrame) || clock.elapsed() > 5000)
                modal->close();
        });
        watcher.start(20);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(CentredOn(linkFrame, mainFrame))
            << button->objectName().toStdString() << " frame " << linkFrame << " over " << mainFrame;
    }
}

TEST(WindowPlacement, ActivationByTheWindowManagerLeavesNoControlWithTheFocus)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a window manager (run through on-virtual-desktop --window-manager)";
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return form.isActiveWindow(); })) << "the main window was not activated";
    EXPECT_EQ(FocusedControl(form), QString());

    // The window is activated again when a link window closes.
    test::Controls(form).memFiles->setFocus(Qt::MouseFocusReason);
    QTimer::singleShot(0, [] {
        QWidget *modal = QApplication::activeModalWidget();
        EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == modal; }))
            << "the link window was not activated";
        modal->close();
    });
    form.Links().btnContactsClick();
    ASSERT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }))
        << "the main window was not activated again";
    EXPECT_EQ(FocusedControl(form), QString());
}
