/*
 * Checks the main window as it stands after construction and after activation, with both hosts on
 * a closed port so that no result depends on a network. Each test builds its own TestProgram and
 * then a TmainForm from that program's services, so the form is also destroyed before the program
 * it was built from. Most results are read straight from widget properties. The activation test
 * also compares a drawn pixel of the selector with the palette.
 */
#include "support/FocusedControl.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include "window/catalogue/ProductSelector.h"

#include "support/ClosedPort.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;
using varnix::test::FocusedControl;

namespace {
// Nothing listens on that port, so every fetch fails at once.
const QString NoServer = ClosedHost();
} // namespace

TEST(MainWindow, ControlsStandWhereTheFormPutsThem)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    EXPECT_EQ(form.size(), QSize(461, 368));
    // Equal limits keep the window from being resized, so one set of fixed places is enough.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Varnix Updater"));
    struct Place {
        const char *name;
        QRect geometry;
    };
    // The right-hand column shares its right edge: 199 + 259, 331 + 127 and 420 + 38 all give 458.
    // Both lists end at the same height, 34 + 335 = 207 + 162 = 369. Moving one control therefore
    // means moving its neighbours too.
    const Place places[] = {
        {"lblStatus", {199, 63, 259, 13}},        {"cbSelectProduct", {5, 6, 450, 22}},
        {"btnCheck", {198, 114, 127, 25}},        {"btnLoad", {331, 114, 127, 25}},
        {"ProgressBar1", {199, 105, 259, 3}},     {"btnInfo", {199, 32, 215, 25}},
        {"memFiles", {5, 34, 188, 335}},          {"btnResource", {198, 145, 127, 25}},
        {"btnContacts", {331, 145, 127, 25}},     {"memInfo", {199, 207, 259, 162}},
        {"btnBotKeys", {199, 176, 259, 25}},      {"btnLanguage", {420, 34, 38, 22}},
        {"ProgressBarTotal", {199, 82, 259, 17}}, {"lblTotal", {300, 70, 3, 13}},
    };
    for (const auto &place : places) {
        auto *control = form.findChild<QWidget *>(QString::fromLatin1(place.name));
        // Stops at a missing name, because the next line dereferences the pointer.
        ASSERT_NE(control, nullptr) << place.name;
        EXPECT_EQ(control->geometry(), place.geometry) << place.name;
    }
    // The form is not shown here, so isVisible() would be false for any control. isVisibleTo()
    // tells whether the label itself is hidden.
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("lblTotal"))->isVisibleTo(&form));
}

TEST(MainWindow, StartsWithCheckAndDownloadDisabled)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    EXPECT_FALSE(Controls(form).btnCheck->isEnabled());
    EXPECT_FALSE(Controls(form).btnLoad->isEnabled());
    EXPECT_EQ(Controls(form).memFiles->count(), 0);
    EXPECT_TRUE(form.Tray().miAutoCheck->isChecked());
}

TEST(MainWindow, SetCommandsEnabledSwitchesTheSixCommandsOnly)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    // btnCheck and btnLoad start disabled, so only the pass with true can show that the call
    // reaches them.
    for (const bool flag : {false, true}) {
        form.Products().View().SetCommandsEnabled(flag);
        for (QWidget *command :
             {static_cast<QWidget *>(Controls(form).memFiles),
              static_cast<QWidget *>(Controls(form).btnCheck), static_cast<QWidget *>(Controls(form).btnLoad),
              static_cast<QWidget *>(Controls(form).cbSelectProduct),
              static_cast<QWidget *>(Controls(form).btnLanguage)})
            EXPECT_EQ(command->isEnabled(), flag) << command->objectName().toStdString();
        // The sixth command belongs to the tray and is not in the list of widgets above.
        EXPECT_EQ(form.Tray().miCheckForUpdates->isEnabled(), flag);
        EXPECT_TRUE(Controls(form).btnInfo->isEnabled());
        EXPECT_TRUE(Controls(form).btnResource->isEnabled());
    }
}

TEST(MainWindow, MakesTheProgramFolderTheWorkingFolder)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    // Canonical paths have their symbolic links resolved, so a scratch folder reached through a
    // link still compares equal.
    EXPECT_EQ(QDir::current().canonicalPath(), QDir(program.Folder()).canonicalPath());
}

namespace {

// The colour of the closed selector's field, right of its text.
QString ClosedSelectorGround(TProductSelector &selector)
{
    const QRect field = selector.SelectionFieldRect();
    return selector.grab().toImage().pixelColor(field.right() - 4, field.center().y()).name();
}
} // namespace

TEST(MainWindow, ActivationLeavesNoControlShowingTheFocus)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    // Exists only to take the activation away from the form.
    QWidget other;
    form.show();
    other.show();
    // First activation, then a control takes the focus, the window loses
    // the activation and gets it back.
    for (QWidget *clicked :
         {static_cast<QWidget *>(nullptr), static_cast<QWidget *>(test::Controls(form).memFiles)}) {
        if (clicked) {
            clicked->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(clicked->hasFocus());
            other.activateWindow();
            // Without this wait the form might still be active, and activating it again would
            // change nothing.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(FocusedControl(form), QString());
        EXPECT_EQ(ClosedSelectorGround(*test::Controls(form).cbSelectProduct),
                  test::Controls(form).cbSelectProduct->palette().color(QPalette::Base).name());
    }
}
