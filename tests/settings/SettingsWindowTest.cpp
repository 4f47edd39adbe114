/*
 * Opens the main window over a fresh program folder and checks what becomes of its settings store:
 * where it is created, and how a damaged one is reported and replaced. Both host arguments are a
 * loopback address that refuses connections, so the outcome does not depend on a network.
 */
#include "support/TestServices.h"
#include "window/frmMain.h"

#include "support/ClosedPort.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using namespace varnix;

namespace {
const QString NoServer = ClosedHost();
const QString ConfigFile = QStringLiteral("Settings/updaterConfig.xml");
} // namespace

TEST(SettingsWindow, StoreLivesInTheProgramFolderWhateverTheWorkingFolder)
{
    test::TestProgram program;
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    TmainForm form(program.Services(NoServer, NoServer));
    EXPECT_EQ(program.ReadFile(ConfigFile).size(), 48);
    EXPECT_FALSE(QDir(elsewhere.path()).exists(QStringLiteral("Settings")));
    EXPECT_TRUE(program.boxes.shown.empty());
}

TEST(SettingsWindow, UnreadableFileIsReportedOnceAndTheWindowStillStarts)
{
    test::TestProgram program;
    // The element is opened but not closed, so this is not well-formed XML.
    program.WriteFile(ConfigFile, "<config>");
    TmainForm form(program.Services(NoServer, NoServer));
    ASSERT_EQ(program.boxes.shown.size(), 1u);
    EXPECT_EQ(program.boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(program.boxes.shown[0].text.contains(QStringLiteral("updaterConfig.xml.unreadable-")));
    EXPECT_EQ(program.ReadFile(ConfigFile).size(), 48);
}
