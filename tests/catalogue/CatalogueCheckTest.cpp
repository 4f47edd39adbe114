/*
 * Runs the catalogue product check on a real form and compares rows, ticks, status, news and
 * button states. The fixture writes local files and serves a catalogue in which every file of the
 * product Harvest stands for one comparison rule. Tests open the form, call CheckCatalogueProduct
 * and read the window, some after replacing the catalogue or an earlier result. Checks that break
 * off with an exception must keep the rows found so far and leave the commands usable.
 */
#include "platform/TError.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString En = QStringLiteral("en");
const QString Harvest = QStringLiteral("Harvest");
const QString Signature = QStringLiteral("\n\nVivodarevu Ded Official - Varnix");

// One row of the file list: its text and whether it is ticked.
using Rows = std::vector<std::pair<QString, bool>>;

// Besides collecting the rows it expects each one to be checkable by the user, so a row without a
// tick box fails whichever test calls this.
Rows RowsOf(const TmainForm &form)
{
    Rows rows;
    for (int i = 0; i < Controls(form).memFiles->count(); ++i) {
        const QListWidgetItem *row = Controls(form).memFiles->item(i);
        EXPECT_TRUE(row->flags() & Qt::ItemIsUserCheckable);
        rows.emplace_back(row->text(), row->checkState() == Qt::Checked);
    }
    return rows;
}

// Harvest's files: a.lua current, b.lua changed, c.lua missing, d.cfg
// changed but never compared, e.cfg missing and never compared, f.lua
// current under a leading "/", and an entry that points outside.
class CatalogueCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        servers.program.WriteFile(QStringLiteral("Scripts/a.lua"), "a");
        servers.program.WriteFile(QStringLiteral("Scripts/b.lua"), "old b");
        servers.program.WriteFile(QStringLiteral("Plugins/d.cfg"), "local d");
        servers.program.WriteFile(QStringLiteral("Scripts/f.lua"), "f");
        servers.ServeBotManifest("<Bot/>");
        // Two decoys surround the wanted product: Market comes first and has a missing file, and a
        // second Harvest exists for another language. Matching by position, or by name alone,
        // would list the wrong files.
        servers.ServeCatalogue(R"(<Catalogue><Products>
            <Product language="en" name="Market" info="Market info"><File save="Market/m.dll" hash="1"/></Product>
            <Product language="en" name="Harvest" info="Line1|Line2||see www.example.org">
              <File save="Scripts/a.lua" hash=")" +
                               HashTextOf("a") + R"(" url="/a"/>
              <File save="Scripts/b.lua" hash=")" +
                               HashTextOf("new b") + R"(" url="/b"/>
              <File save="Scripts/sub/c.lua" hash="5" url="/c"/>
              <File save="Plugins/d.cfg" hash="0" url="/d"/>
              <File save="Plugins/e.cfg" hash="0" url="/e"/>
              <File save="/Scripts/f.lua" hash=")" +
                               HashTextOf("f") + R"(" url="/f"/>
              <File save="../outside.lua" hash="1" url="/o"/>
            </Product>
            <Product language="pt" name="Harvest" info="pt"><File save="Scripts/pt.lua" hash="1"/></Product>
          </Products></Catalogue>)");
    }

    ProductServers servers;
};

TEST_F(CatalogueCheck, ListsMissingAndChangedFilesTickedWithTheProductsInformation)
{
    const auto form = servers.Open();
    EXPECT_TRUE(form->Products().CheckCatalogueProduct(En, Harvest));
    // b.lua differs by hash; c.lua and e.cfg do not exist, which is enough even with hash 0. d.cfg
    // differs but has hash 0, f.lua is found inside the program folder despite its leading slash,
    // and the entry with ".." gets no row.
    EXPECT_EQ(RowsOf(*form), (Rows{{QStringLiteral("b.lua"), true},
                                   {QStringLiteral("c.lua"), true},
                                   {QStringLiteral("e.cfg"), true}}));
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is available"));
    EXPECT_TRUE(Controls(*form).btnLoad->isEnabled());
    EXPECT_TRUE(CommandsEnabled(*form));
    // The doubled pipe in the info gives two breaks and so one empty line.
    EXPECT_EQ(Controls(*form).memInfo->toPlainText(),
              QStringLiteral("Line1\nLine2\n\nsee www.example.org") + Signature);
    // Zero-based position of the product's last File entry: a.lua is 0 and ../outside.lua is 6, so
    // an entry that gets no row still moves the bar.
    EXPECT_EQ(Controls(*form).ProgressBar1->value(), 6);
}

TEST_F(CatalogueCheck, ExcludedFilesComeUpUntickedAndDownloadStaysDisabled)
{
    // B.LUA against the catalogue's b.lua shows that ignored names match in any case.
    servers.Ignore(Harvest, {QStringLiteral("B.LUA"), QStringLiteral("c.lua"), QStringLiteral("e.cfg")});
    const auto form = servers.Open();
    // Files that differ but are all unticked count as no update, so the result and the button
    // follow the ticks.
    EXPECT_FALSE(form->Products().CheckCatalogueProduct(En, Harvest));
    EXPECT_EQ(RowsOf(*form), (Rows{{QStringLiteral("b.lua"), false},
                                   {QStringLiteral("c.lua"), false},
                                   {QStringLiteral("e.cfg"), false}}));
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
    EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
}

TEST_F(CatalogueCheck, AProductNoLongerListedNeedsNoUpdateAndLeavesTheInformationAlone)
{
    const auto form = servers.Open();
    // Fills the list and the panel first, so the second check has rows to clear and information to
    // leave untouched.
    form->Products().CheckCatalogueProduct(En, Harvest);
    const QString shown = Controls(*form).memInfo->toPlainText();
    EXPECT_FALSE(form->Products().CheckCatalogueProduct(En, QStringLiteral("Gone")));
    EXPECT_EQ(Controls(*form).memFiles->count(), 0);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: update is not required"));
    EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
    EXPECT_EQ(Controls(*form).memInfo->toPlainText(), shown);
}

TEST_F(CatalogueCheck, AFailedFetchEndsWithTheErrorStatusAndAnEmptyList)
{
    const auto form = servers.Open();
    // A successful check comes first so that the empty list below proves the failed one removed
    // old rows.
    form->Products().CheckCatalogueProduct(En, Harvest);
    servers.catalogue.Serve("/updater.xml", Route::Status(500));
    EXPECT_FALSE(form->Products().CheckCatalogueProduct(En, Harvest));
    EXPECT_EQ(Controls(*form).memFiles->count(), 0);
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: error while checking for updates"));
    EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
    EXPECT_TRUE(CommandsEnabled(*form));
}

TEST_F(CatalogueCheck, AnUnreadableLocalFileEndsTheCheckKeepingTheRowsFoundBefore)
{
    // The order matters: c.lua is missing and gets a row, a.lua cannot be read and stops the
    // check, and b.lua would differ from hash 5 and be listed if the check went on.
    servers.ServeCatalogue(R"(<C><Products><P language="en" name="Harvest" info="">
        <F save="Scripts/sub/c.lua" hash="5"/>
        <F save="Scripts/a.lua" hash="5"/>
        <F save="Scripts/b.lua" hash="5"/>
      </P></Products></C>)");
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "needs a file that opens but cannot be read";
#endif
    // A regular file whose reads fail, whoever runs the test.
    const QString unreadable = servers.program.PathOf(QStringLiteral("Scripts/a.lua"));
    // QFile::link does not replace an existing file, so the copy written by SetUp has to go first.
    QFile::remove(unreadable);
    // Opening the process's own memory file works, but reading from its start fails because
    // nothing is mapped at address zero. Removing read permission instead would have no effect for
    // root.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), unreadable));
    const auto form = servers.Open();
    // Written out rather than with EXPECT_THROW because the message is examined too: it has to
    // name the file that failed.
    try {
        form->Products().CheckCatalogueProduct(En, Harvest);
        ADD_FAILURE() << "the check went on past an unreadable file";
    } catch (const TError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("a.lua"))) << error.Message().toStdString();
    }
    EXPECT_EQ(RowsOf(*form), (Rows{{QStringLiteral("c.lua"), true}}));
    // The exception skips the closing status, so the text of the running phase stays, while the
    // commands and the download button are still set on the way out.
    EXPECT_EQ(Controls(*form).lblStatus->text(), Text("Status: checking files"));
    EXPECT_TRUE(CommandsEnabled(*form));
    EXPECT_TRUE(Controls(*form).btnLoad->isEnabled()); // the ticked row found before
}

TEST_F(CatalogueCheck, AManifestThatDoesNotParseEndsTheCheckWithCommandsUsable)
{
    servers.ServeCatalogue("<Catalogue><Products>");
    const auto form = servers.Open();
    // A document that arrives but is malformed throws, unlike a failed fetch, which returns false
    // with an error status.
    EXPECT_THROW(form->Products().CheckCatalogueProduct(En, Harvest), TError);
    EXPECT_TRUE(CommandsEnabled(*form));
    EXPECT_FALSE(Controls(*form).btnLoad->isEnabled());
}
} // namespace
