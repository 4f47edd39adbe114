/*
 * Drives the updater window against test servers and checks what choosing, ticking, checking and
 * downloading a product do to the rows, the status text, the saved settings and the files on disk.
 * The fixture prepares a program folder and a five-entry manifest; each test then opens the window
 * itself, so changes to the folder come before that. A product has to be chosen before there are
 * rows to tick. Clicking Download ends with a new check that rebuilds the list, while calling the
 * download directly leaves rows and status as they stood.
 */
#include "settings/LocalSettingsUnit.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
// Must equal the name attribute in the manifests below, because the product is found by this text
// both in the window and in the saved settings.
const QString Harvest = QStringLiteral("Harvest");

// Gives nullptr when no row has exactly this text, and only the first of the two "same.txt" rows.
QListWidgetItem *Row(const TmainForm &form, const QString &text)
{
    const auto rows = Controls(form).memFiles->findItems(text, Qt::MatchExactly);
    return rows.isEmpty() ? nullptr : rows.first();
}

// Builds a new settings object from the file on each call, so a test sees what was really saved
// and not what the window remembers.
QStringList Ignored(const ProductServers &servers)
{
    QStringList files;
    TLocalSettings(servers.program.PathOf(QStringLiteral("Settings/updaterConfig.xml")))
        .FilesToIgnore(QStringLiteral("en"), Harvest, files);
    return files;
}

// Harvest: a.lua current, b.lua changed, c.lua missing in a folder chain
// that does not exist yet, and two "same.txt" in different folders.
class ProductCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        servers.program.WriteFile(QStringLiteral("Scripts/a.lua"), "a");
        servers.program.WriteFile(QStringLiteral("Scripts/b.lua"), "old b");
        // An empty bot manifest, so Harvest comes from the catalogue alone.
        servers.ServeBotManifest("<Bot/>");
        // The hashes are computed from the same texts the server hands out below. On disk "a"
        // matches its entry, while "old b" differs from "new b", so four of the five entries need
        // an update.
        servers.ServeCatalogue(R"(<Catalogue><Products>
            <Product language="en" name="Harvest" info="Harvest info">
              <File save="Scripts/a.lua" hash=")" +
                               HashTextOf("a") + R"(" url="/files/a"/>
              <File save="Scripts/b.lua" hash=")" +
                               HashTextOf("new b") + R"(" url="/files/b"/>
              <File save="Deep/er/still/c.lua" hash=")" +
                               HashTextOf("c") + R"(" url="/files/c"/>
              <File save="One/same.txt" hash=")" +
                               HashTextOf("one") + R"(" url="/files/one"/>
              <File save="Two/same.txt" hash=")" +
                               HashTextOf("two") + R"(" url="/files/two"/>
            </Product>
          </Products></Catalogue>)");
        // The first element spells out std::pair so that the bare braces after it can take its
        // type.
        for (const auto &[path, body] : {std::pair{"/files/a", "a"},
                                         {"/files/b", "new b"},
                                         {"/files/c", "c"},
                                         {"/files/one", "one"},
                                         {"/files/two", "two"}})
            servers.catalogue.Serve(path, Route::Ok(body));
    }

    ProductServers servers;
};
} // namespace

TEST_F(ProductCommands, ChoosingTheProductChecksItAndDropsThePlaceholder)
{
    const auto form = servers.Open();
    ASSERT_EQ(Controls(*form).cbSelectProduct->itemData(0, Qt::UserRole).toInt(), -1);
    Choose(*form, 0);
    // The placeholder is the entry whose data is -1; choosing it neither removes it nor enables
    // Check.
    EXPECT_EQ(Controls(*form).cbSelectProduct->itemData(0, Qt::UserRole).toInt(), -1)
        << "the placeholder does nothing";
    EXPECT_FALSE(Controls(*form).btnCheck->isEnabled());

    Choose(*form, IndexOf(*form, Harvest));
    // The first -1 is the placeholder's data, the second is findData's answer for "not found".
    // Removing the entry shifts the indexes, so look a product up again before choosing it.
    EXPECT_EQ(Controls(*form).cbSelectProduct->findData(-1, Qt::UserRole), -1);
    EXPECT_EQ(Controls(*form).cbSelectProduct->currentText(), Harvest);
    // Rows show only the file name, which is why two entries in different folders give two equal
    // rows.
    EXPECT_EQ(RowTexts(*form), (QStringList{QStringLiteral("b.lua"), QStringLiteral("c.lua"),
                                            QStringLiteral("same.txt"), QStringLiteral("same.txt")}));
    EXPECT_TRUE(Controls(*form).btnCheck->isEnabled());
    EXPECT_TRUE(Controls(*form).btnLoad->isEnabled());
}

TEST_F(ProductCommands, UntickingExcludesAFileAtOnceAndTickingBringsItBack)
{
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Harvest));
    Row(*form, QStringLiteral("c.lua"))->setCheckState(Qt::Unchecked);
    // The exclusion is saved under the bare file name, not under "Deep/er/still/c.lua".
    EXPECT_EQ(Ignored(servers), QStringList{QStringLiteral("c.lua")});

    QTest::mouseClick(Controls(*form).btnCheck, Qt::LeftButton);
    // The row is looked up again because the check may have replaced the list's items.
    EXPECT_EQ(Row(*form, QStringLiteral("c.lua"))->checkState(), Qt::Unchecked);

    Row(*form, QStringLiteral("c.lua"))->setCheckState(Qt::Checked);
    EXPECT_TRUE(Ignored(servers).isEmpty());
}

TEST_F(ProductCommands, DownloadFetchesTheTickedFilesAndTheCheckAfterwardsListsOnlyTheRest)
{
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Harvest));
    Row(*form, QStringLiteral("b.lua"))->setCheckState(Qt::Unchecked);

    // Nothing waits after the click: download and follow-up check must both be over when it
    // returns.
    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);

    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/b.lua")), "old b")
        << "unticked stays as it was";
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Deep/er/still/c.lua")), "c") << "folder chain created";
    // One row of a name selects every entry that carries it.
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("One/same.txt")), "one");
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Two/same.txt")), "two");
    EXPECT_EQ(RowTexts(*form), QStringList{QStringLiteral("b.lua")});
    EXPECT_EQ(Row(*form, QStringLiteral("b.lua"))->checkState(), Qt::Unchecked);
    // The unticked b.lua is still outdated and listed, but it does not count towards the status.
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
    EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
    EXPECT_TRUE(Controls(*form).cbSelectProduct->isEnabled());
    EXPECT_TRUE(servers.program.boxes.shown.empty());
}

TEST_F(ProductCommands, WithEveryRowUntickedNothingIsDownloaded)
{
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Harvest));
    for (int i = 0; i < Controls(*form).memFiles->count(); ++i)
        Controls(*form).memFiles->item(i)->setCheckState(Qt::Unchecked);
    const auto before = servers.catalogue.Requests().size();

    // Called directly, since the status and the request count would otherwise include the check
    // that follows a click. Having nothing to fetch still counts as success.
    EXPECT_TRUE(form->Products().DownloadCatalogueProduct(QStringLiteral("en"), Harvest));
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: downloading files.."));
    EXPECT_EQ(servers.catalogue.Requests().size(), before + 1) << "only the manifest is fetched";
    EXPECT_EQ(RowTexts(*form).size(), 4);
}

TEST_F(ProductCommands, AFileTheManifestNoLongerListsIsNotDownloaded)
{
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Harvest));
    // Replaced after the check, so the window still lists c.lua as ticked while the manifest
    // fetched by the download has only b.lua.
    servers.ServeCatalogue(R"(<C><Products><P language="en" name="Harvest" info="">
        <F save="Scripts/b.lua" hash="1" url="/files/b"/></P></Products></C>)");
    EXPECT_TRUE(form->Products().DownloadCatalogueProduct(QStringLiteral("en"), Harvest));
    EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Scripts/b.lua")), "new b");
    EXPECT_FALSE(QFile::exists(servers.program.PathOf(QStringLiteral("Deep/er/still/c.lua"))));
}

// Parts that earlier downloads left go at the next download when their file
// is named by no manifest entry any more or they are a week old; a fresh
// part of a named file stays for its own download to resume.
TEST_F(ProductCommands, ADownloadRemovesThePartsNoDownloadWillResume)
{
    const QString gone = QStringLiteral("Scripts/gone.lua.download-part");
    const QString old = QStringLiteral("One/same.txt.download-part");
    const QString fresh = QStringLiteral("Two/same.txt.download-part");
    for (const QString &part : {gone, old, fresh})
        servers.program.WriteFile(part, "part");
    QFile oldPart(servers.program.PathOf(old));
    ASSERT_TRUE(oldPart.open(QIODevice::ReadWrite));
    // The file must be open for its time to be set, and nothing is written afterwards, which would
    // make it new again. Eight days is just past the one-week limit.
    ASSERT_TRUE(
        oldPart.setFileTime(QDateTime::currentDateTime().addDays(-8), QFileDevice::FileModificationTime));
    oldPart.close();
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Harvest));
    // Keeps same.txt out of this download; otherwise the fresh part would be used up by its own
    // file and the last expectation would say nothing about the clean-up.
    Row(*form, QStringLiteral("same.txt"))->setCheckState(Qt::Unchecked);

    EXPECT_TRUE(form->Products().DownloadCatalogueProduct(QStringLiteral("en"), Harvest));
    EXPECT_FALSE(QFile::exists(servers.program.PathOf(gone)));
    EXPECT_FALSE(QFile::exists(servers.program.PathOf(old)));
    EXPECT_TRUE(QFile::exists(servers.program.PathOf(fresh)));
}

TEST_F(ProductCommands, AFolderLinkedOutsideTheProgramFolderIsNeverWrittenThrough)
{
    QTemporaryDir outside;
    // This removes the folder itself too, so it is made again before the link goes in. The files
    // from SetUp are gone as well.
    QDir(servers.program.Folder()).removeRecursively();
    QDir().mkpath(servers.program.Folder());
    ASSERT_TRUE(QFile::link(outside.path(), servers.program.PathOf(QStringLiteral("Deep"))));
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, Harvest));

    QTest::mouseClick(Controls(*form).btnLoad, Qt::LeftButton);

    // Folders count too, so even an empty "er" created through the link would fail this.
    EXPECT_TRUE(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    // Has to stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(servers.program.boxes.shown.empty());
    EXPECT_TRUE(
        servers.program.boxes.shown.back().text.contains(QStringLiteral("outside the program folder")));
    // After a failed download the user can still choose a product.
    EXPECT_TRUE(Controls(*form).cbSelectProduct->isEnabled());
}
