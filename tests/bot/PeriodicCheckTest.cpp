/*
 * Checks what the tray's timer and its update command announce. Tests fire the timer by hand with
 * Tick or trigger the command, then collect balloon texts with Balloons, which waits for late
 * ones. One file in the bot's manifest decides the outcome: missing means an update, a local copy
 * with matching content means none.
 */
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
// The bot's one file: missing locally unless the test writes it.
class PeriodicCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        servers.ServeCatalogue("<C><Products/></C>");
        servers.ServeBotManifest(R"x(<Bot><PR0><PName Value="Quorvatin(en)"/>
            <FILE SaveName="s.lua" Hash=")x" +
                                 HashTextOf("s") + R"x(" UrlName="s.lua"/></PR0></Bot>)x");
    }

    // The balloons shown within a moment of the command.
    std::vector<QString> Balloons()
    {
        // The wait keeps the event loop running, so balloons shown with a delay are included and
        // an empty result means something. The record is not cleared, so a second call also
        // returns the earlier texts.
        QTest::qWait(600);
        std::vector<QString> texts;
        for (const auto &balloon : servers.program.balloons.shown)
            texts.push_back(balloon.text);
        return texts;
    }

    ProductServers servers;
};

// Emits the timer's signal directly, which runs the connected handlers without waiting for the
// interval and works even when the timer is stopped.
void Tick(TmainForm &form) { QMetaObject::invokeMethod(form.Tray().Timer1, "timeout"); }
} // namespace

TEST_F(PeriodicCheck, ATickWithAnUpdateSelectsTheBotAndAnnouncesIt)
{
    const auto form = servers.Open();
    Tick(*form);
    EXPECT_EQ(Controls(*form).cbSelectProduct->currentText(), QStringLiteral("Quorvatin(en)"));
    // The announcement after a tick is the status followed by a description of the bot; the
    // command's balloon further down has the status alone.
    EXPECT_EQ(Balloons(),
              std::vector<QString>{Text("Status: update is available") +
                                   QStringLiteral(": Vivodarevu Ded - Main files and English database")});
    EXPECT_TRUE(form->Tray().Timer1->isActive());
}

TEST_F(PeriodicCheck, UpToDateTheTickIsSilentWhileCheckForUpdatesTellsTheStatus)
{
    servers.program.WriteFile(QStringLiteral("s.lua"), "s");
    const auto form = servers.Open();
    Tick(*form);
    EXPECT_TRUE(Balloons().empty());
    form->Tray().miCheckForUpdates->trigger();
    // One entry in the whole record shows that the earlier tick added nothing, even late.
    EXPECT_EQ(Balloons(), std::vector<QString>{Text("Status: update is not required")});
}

TEST_F(PeriodicCheck, CheckForUpdatesRunsWithAutoCheckOffAndLeavesTheTimerStopped)
{
    const auto form = servers.Open();
    form->Tray().miAutoCheck->trigger(); // now off
    ASSERT_FALSE(form->Tray().Timer1->isActive());
    // The signal fires although the timer is stopped, so the handler itself has to respect that
    // automatic checking is off.
    Tick(*form);
    EXPECT_TRUE(Balloons().empty()) << "the tick does nothing";
    form->Tray().miCheckForUpdates->trigger();
    EXPECT_EQ(Balloons(), std::vector<QString>{Text("Status: update is available")});
    EXPECT_FALSE(form->Tray().Timer1->isActive());
}

TEST_F(PeriodicCheck, WithoutTheBotEntryTheTickEndsQuietlyWithTheTimerRunning)
{
    servers.ServeBotManifest("<Bot/>");
    const auto form = servers.Open();
    Tick(*form);
    EXPECT_TRUE(Balloons().empty());
    // A tick that finds no bot must not end the periodic checks.
    EXPECT_TRUE(form->Tray().Timer1->isActive());
}
