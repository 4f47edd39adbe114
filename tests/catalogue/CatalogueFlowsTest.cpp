// The catalogue's flows on their own, through a recording view in place of
// the window: what they list, what they read back, what they download.
#include "catalogue/CatalogueFlows.h"
#include "catalogue/ProductList.h"
#include "manifest/Utils.h"
#include "settings/LocalSettingsUnit.h"
#include "support/ClosedPort.h"
#include "support/FileHashes.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingView.h"
#include "support/TestFolder.h"
#include "transfer/DocumentFetch.h"
#include "transfer/DownloadJobs.h"
#include "transfer/Flow.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString En = QStringLiteral("en");

// Gives the hash as the manifests write it, in UTF-8 bytes so that it can be joined directly into
// the XML literals.
QByteArray HashTextOf(const QByteArray &content) { return HashText(Crc32(content)).toUtf8(); }

// A program folder as the current one, a catalogue with the product
// "Maps" (a.dat current, b.dat changed, c.dat missing and on the ignore
// list) and a bot host that lists the bot.
class CatalogueFlows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Relative paths such as maps/a.dat are resolved against the current folder. If the change
        // failed, the flows would work in some other folder, so the test stops here.
        ASSERT_TRUE(QDir::setCurrent(program.Folder()));
        program.WriteFile(QStringLiteral("maps/a.dat"), "a");
        program.WriteFile(QStringLiteral("maps/b.dat"), "old b");
        catalogue.Serve("/updater.xml", Route::Ok(R"(<c><Products>
            <P language="en" name="Maps" info="one|two">
              <F save="maps/a.dat" url="/f/a.dat" hash=")" +
                                                  HashTextOf("a") + R"("/>
              <F save="maps/b.dat" url="/f/b.dat" hash=")" +
                                                  HashTextOf("new b") + R"("/>
              <F save="maps/c.dat" url="/f/c.dat" hash=")" +
                                                  HashTextOf("c") + R"("/>
            </P>
            <P language="pt" name="Mapas" info=""/>
          </Products></c>)"));
        catalogue.Serve("/f/b.dat", Route::Ok("new b"));
        catalogue.Serve("/f/c.dat", Route::Ok("c"));
        bot.Serve("/update/zoz/updater.xml",
                  Route::Ok(R"xml(<b><PR0><PName Value="Quorvatin(en)"/></PR0></b>)xml"));
        // Spelled in capitals while the catalogue says c.dat, so the entry takes effect only if
        // case is ignored.
        settings.AddFileIgnore(En, QStringLiteral("Maps"), QStringLiteral("C.DAT"));
    }
    // Runs before the members are destroyed, so the process no longer stands in the program folder
    // when that folder's object goes away.
    void TearDown() override { QDir::setCurrent(QDir::tempPath()); }

    // The catalogue's host comes first and the bot's second; swapped, each document would be
    // requested from the wrong server.
    TFlow Flow() { return {view, fetch, {catalogue.Host(), bot.Host()}}; }
    // Hands out the fixture's own settings by reference. The callable captures this, so it must
    // not outlive the test.
    TSettingsAccess Settings()
    {
        return [this]() -> TLocalSettings & { return settings; };
    }

    TestFolder program;
    LoopbackHttpServer catalogue;
    LoopbackHttpServer bot;
    TRecordingView view;
    // Members are initialised in the order of declaration: view has to stand before fetch, which
    // takes it, and program before settings, whose path it supplies.
    TDocumentFetch fetch{view};
    TLocalSettings settings{program.PathOf(QStringLiteral("Settings/updaterConfig.xml"))};
};
} // namespace

TEST_F(CatalogueFlows, TheListHoldsTheBotThenTheProductsOfTheLanguage)
{
    LoadProductList(Flow(), En);
    // The bot comes first although it is read from a different host, and Mapas is left out because
    // its language is pt.
    EXPECT_EQ(view.products,
              (std::vector<std::pair<QString, int>>{{QStringLiteral("Quorvatin(en)"), BotProductTag},
                                                    {QStringLiteral("Maps"), CatalogueProductTag}}));
    EXPECT_TRUE(CatalogueListsProduct(Flow(), En, QStringLiteral("Maps")));
    EXPECT_FALSE(CatalogueListsProduct(Flow(), En, QStringLiteral("Mapas")));

    // Without the bot's host nothing is listed; the catalogue alone still
    // answers whether it publishes a product.
    bot.SetDown(true);
    // The list was filled a moment ago, so finding it empty shows that a failed load clears it
    // instead of keeping old products.
    LoadProductList(Flow(), En);
    EXPECT_TRUE(view.products.empty());
    // Only the beginning is compared, which leaves room for further text after the error status.
    EXPECT_TRUE(view.status.startsWith(CheckErrorStatus())) << view.status.toStdString();
    EXPECT_TRUE(CatalogueListsProduct(Flow(), En, QStringLiteral("Maps")));
}

TEST_F(CatalogueFlows, ACheckListsWhatDiffersAndTheDownloadTakesWhatStaysTicked)
{
    const TCheckResult checked = CheckCatalogueProduct(Flow(), Settings(), En, QStringLiteral("Maps"));
    EXPECT_TRUE(checked.UpdateAvailable());
    // a.dat matches its hash and has no row. c.dat is missing and so listed, but the ignore list
    // leaves it unticked.
    EXPECT_EQ(view.rows, (QStringList{QStringLiteral("b.dat"), QStringLiteral("c.dat")}));
    EXPECT_EQ(view.ticks, (std::vector<bool>{true, false}));
    EXPECT_EQ(checked.TickedNames(), QStringList{QStringLiteral("b.dat")});
    EXPECT_TRUE(view.downloadEnabled);
    // The view receives plain text with the pipe already turned into CRLF, without signature or
    // markup.
    EXPECT_EQ(view.news, QStringLiteral("one\r\ntwo"));

    TDownloadJobList jobs;
    // The download is given the result of the check above, so it must be called with the same
    // language and product.
    EXPECT_TRUE(DownloadCatalogueProduct(Flow(), jobs, checked, En, QStringLiteral("Maps")));
    EXPECT_EQ(program.ReadFile(QStringLiteral("maps/b.dat")), "new b");
    EXPECT_FALSE(QFile::exists(program.PathOf(QStringLiteral("maps/c.dat")))) << "unticked, not fetched";

    // b.dat now matches the published hash. c.dat is still missing and keeps its row, but without
    // a tick it does not count as an available update.
    EXPECT_FALSE(CheckCatalogueProduct(Flow(), Settings(), En, QStringLiteral("Maps")).UpdateAvailable());
    EXPECT_EQ(view.rows, QStringList{QStringLiteral("c.dat")});
    EXPECT_FALSE(view.downloadEnabled);
}
