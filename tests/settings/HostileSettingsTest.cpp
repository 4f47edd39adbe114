// The ignore list's file as the user's disk may hold it: broken, empty,
// huge, unwritable or not a file at all. The window always opens, says
// what it found, never loses the file it could not use, and a change it
// cannot save is reported.
#include "support/HostileFiles.h"
#include "support/ProductServers.h"
#include "support/WindowControls.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;
using namespace varnix::test;

namespace {
const QString ConfigFile = QStringLiteral("Settings/updaterConfig.xml");
const QByteArray InitialBytes = "<config>\r\n  <products>\r\n  </products>\r\n</config>";

// A valid list of about 50 MB: many products, each with one excluded file.
QByteArray HugeValidList()
{
    const QByteArray product = "<product name=\"Product %\" language=\"en\"><filestoignore><file "
                               "name=\"x.dll\"/></filestoignore></product>\n";
    QByteArray list = "<config><products>\n";
    list.reserve(51 * 1024 * 1024);
    for (int k = 0; list.size() < 50 * 1024 * 1024; ++k)
        list += QByteArray(product).replace('%', QByteArray::number(k));
    return list + "</products></config>";
}

// The product "Tools" with one missing file, a.dll, to untick.
class HostileSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        servers.ServeBotManifest("<Bot/>");
        servers.ServeCatalogue("<C><Products><P language=\"en\" name=\"Tools\" info=\"\">"
                               "<F save=\"a.dll\" hash=\"1\" url=\"/a\"/></P></Products></C>");
    }
    QStringList SettingsFolder() const
    {
        return QDir(servers.program.PathOf(QStringLiteral("Settings")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    ProductServers servers;
};
} // namespace

TEST_F(HostileSettings, AnUnusableListIsKeptAsideAndAFreshOneStarts)
{
    struct Case {
        const char *name;
        QByteArray content;
    };
    const Case cases[] = {
        {"broken", "<config><products><product name=\"Tools\""},
        {"binary", QByteArray("\x00\xff\xfe<config>\x01", 12)},
        {"empty", ""},
        {"huge and broken", QByteArray(50 * 1024 * 1024, '<')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(servers.program.PathOf(QStringLiteral("Settings"))).removeRecursively();
        servers.program.boxes.shown.clear();
        servers.program.WriteFile(ConfigFile, c.content);

        const auto form = servers.Open();
        ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
        EXPECT_EQ(servers.program.boxes.shown[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(servers.program.boxes.shown[0].text.startsWith(
            QStringLiteral("The settings file could not be read")));
        const QStringList files = SettingsFolder();
        ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
        EXPECT_EQ(servers.program.ReadFile(QStringLiteral("Settings/") + files[1]), c.content);

        Choose(*form, IndexOf(*form, QStringLiteral("Tools")));
        Controls(*form).memFiles->item(0)->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(servers.program.ReadFile(ConfigFile).contains("<file name=\"a.dll\""));
        EXPECT_EQ(servers.program.boxes.shown.size(), 1u);
    }
}

TEST_F(HostileSettings, AHugeListIsReadAndKeptWhole)
{
    const QByteArray huge = HugeValidList();
    servers.program.WriteFile(ConfigFile, huge);
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, QStringLiteral("Tools")));
    Controls(*form).memFiles->item(0)->setCheckState(Qt::Unchecked);

    EXPECT_TRUE(servers.program.boxes.shown.empty());
    const QByteArray saved = servers.program.ReadFile(ConfigFile);
    EXPECT_GT(saved.size(), huge.size());
    EXPECT_EQ(saved.count("x.dll"), huge.count("x.dll"));
    EXPECT_TRUE(saved.contains("<product name=\"Tools\" language=\"en\">"));
}

// Unticking cannot be saved: the user is told which file and why, the file
// stays as it was, and the row keeps the user's choice for this run.
TEST_F(HostileSettings, AnUnwritableListReportsEveryChangeItCannotSave)
{
    servers.program.WriteFile(ConfigFile, InitialBytes);
    const Unwritable readOnly(servers.program.PathOf(ConfigFile));
    if (!readOnly.Held())
        GTEST_SKIP() << "this file system cannot make a file unwritable";
    const auto form = servers.Open();
    Choose(*form, IndexOf(*form, QStringLiteral("Tools")));
    Controls(*form).memFiles->item(0)->setCheckState(Qt::Unchecked);

    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_EQ(servers.program.boxes.shown[0].text,
              QStringLiteral("Cannot write the settings file %1: the file is read-only.")
                  .arg(QDir::toNativeSeparators(servers.program.PathOf(ConfigFile))));
    EXPECT_EQ(servers.program.ReadFile(ConfigFile), InitialBytes);
    EXPECT_EQ(Controls(*form).memFiles->item(0)->checkState(), Qt::Unchecked);
}

// No store can be opened at all (a folder stands where the file should
// be): the window says so, and a check asked for later fails with a
// message instead of taking the program down.
TEST_F(HostileSettings, WithoutAStoreTheWindowStillAnswers)
{
    ASSERT_TRUE(QDir(servers.program.Folder()).mkpath(ConfigFile));
    const auto form = servers.Open();
    ASSERT_EQ(servers.program.boxes.shown.size(), 1u);
    EXPECT_TRUE(
        servers.program.boxes.shown[0].text.startsWith(QStringLiteral("Cannot read the settings file")))
        << servers.program.boxes.shown[0].text.toStdString();

    QTest::mouseClick(Controls(*form).btnCheck, Qt::LeftButton);
    ASSERT_EQ(servers.program.boxes.shown.size(), 2u);
    EXPECT_EQ(servers.program.boxes.shown[1].text,
              QStringLiteral("The settings file %1 could not be opened when the program started. Restart the "
                             "program once the file can be read.")
                  .arg(QDir::toNativeSeparators(servers.program.PathOf(ConfigFile))));
    EXPECT_TRUE(Controls(*form).btnCheck->isEnabled()) << "the check ended and gave the commands back";
    EXPECT_TRUE(QFileInfo(servers.program.PathOf(ConfigFile)).isDir());
}
