/*
 * Follows a bot update from check to files on disk. Each test first runs CheckBotProduct, which
 * fills the row list, then DownloadBotProduct, which fetches the rows still ticked. The two hosts
 * serve different content for the main program, so the bytes written show which source was used.
 */
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString En = QStringLiteral("en");
const QString Bot = QStringLiteral("Quorvatin(en)");

// Compares the whole row text and returns the first match, or null when there is none. The list
// widget keeps ownership, so the pointer is good only until the list is refilled.
QListWidgetItem *Row(const TmainForm &form, const QString &text)
{
    const auto rows = Controls(form).memFiles->findItems(text, Qt::MatchExactly);
    return rows.isEmpty() ? nullptr : rows.first();
}

// The bot: its main program file (from the supplement), a script in a
// folder that does not exist yet, and a lower-case main program name that
// the check judges by the supplement but the download takes from the bot.
class BotDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No local file is written, so both entries count as missing and get a row.
        servers.ServeBotManifest(R"x(<Bot><PR0><PName Value="Quorvatin(en)"/>
            <FILE SaveName="{AppDir}/Quorvatin.exe" Hash="0" UrlName="wrong/Quorvatin.exe"/>
            <FILE1 SaveName="Scripts/new/s.lua" Hash=")x" +
                                 HashTextOf("s") + R"x(" UrlName="scripts/s.lua"/>
          </PR0></Bot>)x");
        servers.ServeSupplement(R"(<S><Quorvatin>
            <E language="en" save="Quorvatin.exe" hash=")" +
                                HashTextOf("edition en") + R"(" url="/q/en.exe"/>
          </Quorvatin></S>)");
        servers.catalogue.Serve("/q/en.exe", Route::Ok("edition en"));
        servers.bot.Serve("/update/zoz/scripts/s.lua", Route::Ok("s"));
        // This route works on purpose: a download that took the main program from the manifest's
        // UrlName would succeed and be caught only by its content.
        servers.bot.Serve("/update/zoz/wrong/Quorvatin.exe", Route::Ok("from the bot host"));
    }

    ProductServers servers;
};
} // namespace

TEST_F(BotDownload, TakesTheMainProgramFromTheSupplementAndTheRestFromTheBotHost)
{
    const auto form = servers.Open();
    ASSERT_TRUE(form->Products().CheckBotProduct(En, Bot));
    ASSERT_NE(Row(*form, QStringLiteral("Quorvatin.exe")), nullptr);

    EXPECT_TRUE(form->Products().DownloadBotProduct(En, Bot));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Quorvatin.exe")), "edition en");
    // Scripts/new does not exist beforehand, so the download has to create the folders on the way.
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/new/s.lua")), "s");
    EXPECT_EQ(Controls(*form).lblStatus->text(), QStringLiteral("Download complete"));
    // A second check compares the written files with the published hashes, which confirms that
    // both were stored complete and in the right place.
    EXPECT_FALSE(form->Products().CheckBotProduct(En, Bot)) << "nothing is left to update";
}

TEST_F(BotDownload, AnUntickedRowIsNotDownloaded)
{
    const auto form = servers.Open();
    form->Products().CheckBotProduct(En, Bot);
    // Unticked after the check has finished, so the download has to go by the present state of the
    // rows and not by what the check first found.
    Row(*form, QStringLiteral("s.lua"))->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(form->Products().DownloadBotProduct(En, Bot));
    EXPECT_FALSE(QFile::exists(servers.program.PathOf(QStringLiteral("Scripts/new/s.lua"))));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Quorvatin.exe")), "edition en");
}

TEST_F(BotDownload, ALowerCaseMainProgramNameIsTakenFromTheBotHost)
{
    servers.ServeBotManifest(R"x(<Bot><PR0><PName Value="Quorvatin(en)"/>
        <FILE SaveName="quorvatin.exe" Hash="0" UrlName="wrong/Quorvatin.exe"/></PR0></Bot>)x");
    const auto form = servers.Open();
    ASSERT_TRUE(form->Products().CheckBotProduct(En, Bot));
    EXPECT_TRUE(form->Products().DownloadBotProduct(En, Bot));
    // The supplement's edition is still published, with the content "edition en"; getting the
    // other text shows that the download's test for the main program name is case-sensitive.
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("quorvatin.exe")), "from the bot host");
}
