/*
 * Runs the bot product check on a real form against locally served documents and compares what the
 * window shows afterwards. The fixture writes the local files and serves a bot manifest, a
 * supplement and an empty catalogue; a test replaces whatever it needs to differ, opens the form
 * and calls CheckBotProduct. The outcome is read from the return value and, through Controls, from
 * the rows, status, buttons, news and progress bar. Bad input is covered in two forms: a failed
 * fetch gives an error status, while a file entry lacking its path throws.
 */
#include "platform/TError.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString En = QStringLiteral("en");
const QString Bot = QStringLiteral("Quorvatin(en)");
const QString Signature = QStringLiteral("\n\nVivodarevu Ded Official - Varnix");

// Walks the list from top to bottom, so the result keeps row order and can be compared as a whole.
// Passing false collects the rows that are not checked.
QStringList TickedRows(const TmainForm &form, bool ticked = true)
{
    QStringList rows;
    for (int i = 0; i < Controls(form).memFiles->count(); ++i)
        if ((Controls(form).memFiles->item(i)->checkState() == Qt::Checked) == ticked)
            rows << Controls(form).memFiles->item(i)->text();
    return rows;
}

QByteArray Supplement(const QByteArray &editions)
{
    return "<Supplement><Quorvatin>" + editions + "</Quorvatin></Supplement>";
}

// The entries without Hash show which hashes are never read: the updater's
// own file, and the main program file, which the supplement judges.
QByteArray BotManifest()
{
    // The entry for the other language comes first, so taking the first PR element instead of
    // matching PName would fail. Each remaining entry tests one rule: FILE2 matches its local
    // file, FILE3 uses backslashes and differs, FILE_a has hash 0 but is missing, FILE4 has hash 0
    // and exists, FILE5 leaves the program folder, and file6 and Other are not file entries by
    // name. With two PNews elements the later one must win.
    return "<Bot><PR0><PName Value=\"Quorvatin(ru)\"/></PR0><PR1><PName Value=\"Quorvatin(en)\"/>"
           "<PNews Value=\"first news\"/>"
           "<FILE SaveName=\"{AppDir}/Quorvatin.exe\"/>"
           "<FILE1 SaveName=\"{AppDir}/Varnix Updater.exe\"/>"
           "<FILE2 SaveName=\"{AppDir}/Data/current.db\" Hash=\"" +
           HashTextOf("current") +
           "\" UrlName=\"c\"/>"
           "<FILE3 SaveName=\"Data\\maps\\old.map\" Hash=\"" +
           HashTextOf("new map") +
           "\" UrlName=\"m\"/>"
           "<FILE_a SaveName=\"{AppDir}/Data/missing.db\" Hash=\"0\" UrlName=\"x\"/>"
           "<FILE4 SaveName=\"{AppDir}/Config/kept.ini\" Hash=\"0\" UrlName=\"k\"/>"
           "<FILE5 SaveName=\"../outside.dll\" Hash=\"1\" UrlName=\"o\"/>"
           "<file6 SaveName=\"lower.dll\" Hash=\"1\"/>"
           "<Other SaveName=\"other.dll\"/>"
           "<PNews Value=\"Line1|Line2\tLine3  \"/>"
           "</PR1></Bot>";
}

class BotCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The supplement below carries the hash of "new exe", so this content makes the main
        // program count as changed.
        servers.program.WriteFile(QStringLiteral("Quorvatin.exe"), "old exe");
        servers.program.WriteFile(QStringLiteral("Data/current.db"), "current");
        servers.program.WriteFile(QStringLiteral("Data/maps/old.map"), "old map");
        servers.program.WriteFile(QStringLiteral("Config/kept.ini"), "changed by the user");
        servers.ServeBotManifest(BotManifest());
        servers.ServeSupplement(Supplement("<E language=\"en\" save=\"Quorvatin.exe\" hash=\"" +
                                           HashTextOf("new exe") + "\" url=\"/q\"/>"));
        servers.ServeCatalogue("<C><Products/></C>");
    }

    ProductServers servers;
};

TEST_F(BotCheck, ListsTheFilesThatDifferTickedAndShowsTheLastNews)
{
    const auto form = servers.Open();
    EXPECT_TRUE(form->Products().CheckBotProduct(En, Bot));
    // Rows carry the bare file name and follow manifest order. kept.ini is absent although the
    // user changed it, because hash 0 asks only that the file exists; missing.db has the same hash
    // and is listed because it does not exist.
    EXPECT_EQ(TickedRows(*form), (QStringList{QStringLiteral("Quorvatin.exe"), QStringLiteral("old.map"),
                                              QStringLiteral("missing.db")}));
    EXPECT_EQ(Controls(*form).memFiles->count(), 3);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is available"));
    EXPECT_TRUE(Controls(*form).btnLoad->isEnabled());
    EXPECT_TRUE(Controls(*form).cbSelectProduct->isEnabled());
    // The pipe and the tab in the last PNews each become a line break, and its two trailing spaces
    // are gone before the signature is added.
    EXPECT_EQ(Controls(*form).memInfo->toPlainText(), QStringLiteral("Line1\nLine2\nLine3") + Signature);
    // The value is the entry's zero-based position among all children of PR1: PName is 0, the
    // first PNews 1, FILE 2 and so on up to FILE5 at 8.
    EXPECT_EQ(Controls(*form).ProgressBar1->value(), 8); // FILE5, the last file entry
}

TEST_F(BotCheck, ExcludedFilesComeUpUntickedAndDownloadStaysDisabled)
{
    // The ignored name differs in case from the manifest's Quorvatin.exe, so this also holds the
    // ignore list to matching without regard to case.
    servers.Ignore(
        Bot, {QStringLiteral("quorvatin.EXE"), QStringLiteral("old.map"), QStringLiteral("missing.db")});
    const auto form = servers.Open();
    // All three files still differ, yet the check returns false: the result depends on ticked
    // rows, not on listed ones.
    EXPECT_FALSE(form->Products().CheckBotProduct(En, Bot));
    EXPECT_EQ(TickedRows(*form, false).size(), 3);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
    EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
}

struct SupplementCase {
    const char *name;
    QByteArray supplement; // empty: the supplement is not published
    bool listed;
};

// Deriving from BotCheck reuses its servers and local files, and WithParamInterface is what lets
// TEST_P hand each case to the fixture.
class MainProgramFile : public BotCheck, public ::testing::WithParamInterface<SupplementCase> {};

TEST_P(MainProgramFile, IsJudgedByTheSupplementEdition)
{
    // The only file entry is the main program and it has no Hash, so whether a row appears can
    // depend on nothing but the supplement.
    servers.ServeBotManifest(
        R"xml(<Bot><PR0><PName Value="Quorvatin(en)"/><FILE SaveName="{AppDir}/Quorvatin.exe"/></PR0></Bot>)xml");
    if (GetParam().supplement.isEmpty())
        servers.catalogue.Serve("/quorvatinUpdater.xml", Route::Status(404));
    else
        servers.ServeSupplement(GetParam().supplement);
    const auto form = servers.Open();
    EXPECT_EQ(form->Products().CheckBotProduct(En, Bot), GetParam().listed);
    EXPECT_EQ(Controls(*form).memFiles->count(), GetParam().listed ? 1 : 0);
}

// The local file holds "old exe" throughout. A row is expected when the edition's hash differs or
// its save path does not exist, as with Bin/Quorvatin.exe. Hash 0 on an existing file, an edition
// for another language and an absent supplement each leave the list empty. The last argument names
// the cases, and those names must be unique and valid in a test name.
INSTANTIATE_TEST_SUITE_P(
    BotCheck, MainProgramFile,
    ::testing::Values(
        SupplementCase{
            "EditionMatches",
            Supplement("<E language=\"en\" save=\"Quorvatin.exe\" hash=\"" + HashTextOf("old exe") + "\"/>"),
            false},
        SupplementCase{
            "EditionDiffers",
            Supplement("<E language=\"en\" save=\"Quorvatin.exe\" hash=\"" + HashTextOf("new exe") + "\"/>"),
            true},
        SupplementCase{"EditionMissingLocally",
                       Supplement(R"(<E language="en" save="Bin/Quorvatin.exe" hash="7"/>)"), true},
        SupplementCase{"EditionNeverCompared",
                       Supplement(R"(<E language="en" save="Quorvatin.exe" hash="0"/>)"), false},
        SupplementCase{"NoEditionForTheLanguage",
                       Supplement(R"(<E language="ru" save="Quorvatin.exe" hash="7"/>)"), false},
        SupplementCase{"SupplementNotPublished", {}, false}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(BotCheck, WithoutTheBotsEntryNoUpdateIsRequired)
{
    // File "a" does not exist locally, so it would show up as a row if the check used the entry of
    // the wrong language.
    servers.ServeBotManifest(
        R"xml(<Bot><PR0><PName Value="Quorvatin(ru)"/><FILE SaveName="a" Hash="1"/></PR0></Bot>)xml");
    const auto form = servers.Open();
    EXPECT_FALSE(form->Products().CheckBotProduct(En, Bot));
    EXPECT_EQ(Controls(*form).memFiles->count(), 0);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
}

TEST_F(BotCheck, AFailedFetchEndsWithTheErrorStatus)
{
    const auto form = servers.Open();
    // Replaced only after Open, so anything the opening fetches still succeeds and the check alone
    // meets the 404.
    servers.bot.Serve("/update/zoz/updater.xml", Route::Status(404));
    EXPECT_FALSE(form->Products().CheckBotProduct(En, Bot));
    EXPECT_EQ(Controls(*form).memFiles->count(), 0);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: error while checking for updates"));
    EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
}

TEST_F(BotCheck, AFileEntryWithoutItsPathEndsTheCheckKeepingTheRowsFoundBefore)
{
    // The middle entry has no SaveName. gone.dll before it is missing and gets its row; later.dll
    // is missing too, so its absence from the list proves that the check stopped.
    servers.ServeBotManifest(R"xml(<Bot><PR0><PName Value="Quorvatin(en)"/>
        <FILE SaveName="gone.dll" Hash="1"/><FILE1 Hash="1"/><FILE2 SaveName="later.dll" Hash="1"/></PR0></Bot>)xml");
    const auto form = servers.Open();
    EXPECT_THROW(form->Products().CheckBotProduct(En, Bot), TError);
    EXPECT_EQ(TickedRows(*form), QStringList{QStringLiteral("gone.dll")});
    // The commands must be usable again even though the check left by an exception, so enabling
    // them cannot depend on reaching its normal end.
    EXPECT_TRUE(Controls(*form).cbSelectProduct->isEnabled());
    EXPECT_TRUE(Controls(*form).btnCheck->isEnabled());
}

TEST_F(BotCheck, ACheckStartedDuringAnotherFetchReportsTheErrorStatus)
{
    servers.bot.Serve("/slow", Route::Drip(QByteArray(40, 'x'), 4, 20));
    const auto form = servers.Open();
    // Starts as true so that the test fails if the timer never fires.
    bool nestedResult = true;
    QString nestedStatus;
    // Nothing else in this test runs an event loop, so the callback can fire only while
    // FetchDocument below is waiting for the slow body. That makes the check start inside the
    // outer fetch.
    QTimer::singleShot(50, form.get(), [&] {
        nestedResult = form->Products().CheckBotProduct(En, Bot);
        nestedStatus = Controls(*form).lblStatus->text();
    });
    QString text;
    // The outer fetch must still end with a positive result: refusing the nested check may not
    // disturb the transfer in progress.
    EXPECT_GT(form->Products().FetchDocument(servers.bot.Host(), QStringLiteral("/slow"), QString(), text),
              0);
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(nestedStatus, Text("Status: error while checking for updates"));
}
} // namespace
