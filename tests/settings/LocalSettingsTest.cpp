/*
 * Checks how the ignore-list store creates, reads, changes and recovers its XML file, each test in
 * a temporary folder of its own. A test that needs particular content writes it before
 * constructing the store, because the constructor reads the file or creates it. Results are then
 * checked in two ways: through the store's memory, and on disk, by raw bytes or by a second store
 * opened on the same path. The last tests cover a file that cannot be parsed and a save that
 * fails.
 */
#include "platform/TError.h"
#include "settings/LocalSettingsUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pugixml.hpp>

using namespace varnix;

namespace {
// The line ends are part of the expected content: 37 bytes would be wrong, 8+2+12+2+13+2+9 gives
// the 48 checked below.
const QByteArray InitialBytes = "<config>\r\n  <products>\r\n  </products>\r\n</config>";
const QString En = QStringLiteral("en");
const QString Bot = QStringLiteral("Quorvatin(en)");

class LocalSettingsTest : public ::testing::Test {
protected:
    // The Settings folder does not exist at first; either the store or WriteConfig creates it.
    QString ConfigPath() const { return FFolder.filePath(QStringLiteral("Settings/updaterConfig.xml")); }
    // A file that cannot be opened gives empty bytes, which differ from the contents the tests
    // expect.
    QByteArray FileBytes() const
    {
        QFile file(ConfigPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteConfig(const QByteArray &content) const
    {
        QDir(FFolder.path()).mkpath(QStringLiteral("Settings"));
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // The list starts with an entry of its own to show that FilesToIgnore replaces what it is
    // given. If it appended instead, "left over" would turn up in the results.
    QStringList Ignored(const TLocalSettings &store, const QString &lang, const QString &product) const
    {
        QStringList files{QStringLiteral("left over")};
        store.FilesToIgnore(lang, product, files);
        return files;
    }
    // Hidden files count too, so a forgotten temporary file under a dot name would be noticed.
    QStringList SettingsFolderEntries() const
    {
        return QDir(FFolder.filePath(QStringLiteral("Settings"))).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir FFolder;
};
} // namespace

TEST_F(LocalSettingsTest, FirstStartCreatesFolderAndTheExactInitialFile)
{
    TLocalSettings store(ConfigPath());
    EXPECT_EQ(FileBytes(), InitialBytes);
    EXPECT_EQ(FileBytes().size(), 48);
    EXPECT_FALSE(store.Unreadable().has_value());
}

TEST_F(LocalSettingsTest, OnlyTheSettingsFolderItselfIsCreated)
{
    // Two folder levels are absent here. The store may create Settings but not its parent, so
    // construction throws and "missing" must not appear.
    const QString deep = FFolder.filePath(QStringLiteral("missing/Settings/updaterConfig.xml"));
    EXPECT_THROW(TLocalSettings{deep}, TError);
    EXPECT_FALSE(QFile::exists(FFolder.filePath(QStringLiteral("missing"))));
}

TEST_F(LocalSettingsTest, ReadingAnUntouchedProductGivesNothingAndWritesNothing)
{
    TLocalSettings store(ConfigPath());
    // Asking about an unknown product must not add an element for it, which the byte comparison
    // that follows would reveal.
    EXPECT_TRUE(Ignored(store, En, Bot).isEmpty());
    EXPECT_EQ(FileBytes(), InitialBytes);
}

TEST_F(LocalSettingsTest, FirstExclusionBuildsProductListAndEntry)
{
    {
        // The inner block ends the store's life before the file is read, so what follows depends
        // on the disk alone.
        TLocalSettings store(ConfigPath());
        store.AddFileIgnore(En, Bot, QStringLiteral("zoz.exe"));
    }
    pugi::xml_document saved;
    const QByteArray bytes = FileBytes();
    ASSERT_TRUE(saved.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
    EXPECT_FALSE(bytes.startsWith("<?xml")) << "adding must not add a declaration";
    const pugi::xml_node products = saved.document_element().child("products");
    ASSERT_EQ(std::distance(products.begin(), products.end()), 1);
    const pugi::xml_node product = products.first_child();
    EXPECT_STREQ(product.name(), "product");
    // The order of the attributes is checked as well: name comes before language.
    EXPECT_STREQ(product.first_attribute().name(), "name");
    EXPECT_STREQ(product.attribute("name").value(), "Quorvatin(en)");
    EXPECT_STREQ(product.attribute("language").value(), "en");
    const pugi::xml_node list = product.child("filestoignore");
    ASSERT_EQ(std::distance(list.begin(), list.end()), 1);
    EXPECT_STREQ(list.first_child().name(), "file");
    EXPECT_STREQ(list.first_child().attribute("name").value(), "zoz.exe");

    TLocalSettings reopened(ConfigPath());
    EXPECT_EQ(Ignored(reopened, En, Bot), QStringList{QStringLiteral("zoz.exe")});
}

TEST_F(LocalSettingsTest, NamesCompareWithLetterCase)
{
    TLocalSettings store(ConfigPath());
    // Four calls leave three entries: the second "a.lua" is dropped as a duplicate, "A.lua" counts
    // as another file, and the order of adding is kept.
    for (const char *name : {"a.lua", "a.lua", "A.lua", "b.lua"})
        store.AddFileIgnore(En, Bot, QString::fromLatin1(name));
    const QStringList expected{QStringLiteral("a.lua"), QStringLiteral("A.lua"), QStringLiteral("b.lua")};
    EXPECT_EQ(Ignored(store, En, Bot), expected);
    EXPECT_EQ(Ignored(TLocalSettings(ConfigPath()), En, Bot), expected);
    // Product names follow the same rule, so a lower-case first letter finds nothing.
    EXPECT_TRUE(Ignored(store, En, QStringLiteral("quorvatin(en)")).isEmpty());
}

TEST_F(LocalSettingsTest, SameProductInTwoLanguagesKeepsSeparateLists)
{
    TLocalSettings store(ConfigPath());
    store.AddFileIgnore(En, Bot, QStringLiteral("one"));
    store.AddFileIgnore(QStringLiteral("ru"), Bot, QStringLiteral("two"));
    EXPECT_EQ(Ignored(store, En, Bot), QStringList{QStringLiteral("one")});
    EXPECT_EQ(Ignored(store, QStringLiteral("ru"), Bot), QStringList{QStringLiteral("two")});
    // The space after the word keeps the enclosing products element out of the count.
    EXPECT_EQ(FileBytes().count("<product "), 2);
}

TEST_F(LocalSettingsTest, DeletingRemovesFirstMatchAndDeclaresUtf8)
{
    // Deleting x takes away the file element, yet x is still listed afterwards through the element
    // called other. Reading therefore goes by the name attribute, not by the element's name.
    WriteConfig("<config><products>"
                "<product name=\"P\" language=\"en\"><filestoignore>"
                "<file name=\"x\"/><other name=\"x\"/><file name=\"y\"/>"
                "</filestoignore></product></products></config>");
    TLocalSettings store(ConfigPath());
    store.DeleteFileIgnore(En, QStringLiteral("P"), QStringLiteral("x"));
    EXPECT_EQ(Ignored(store, En, QStringLiteral("P")),
              (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_TRUE(FileBytes().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"))
        << FileBytes().constData();

    // A name that is not listed still rewrites the file, declaration kept once.
    store.DeleteFileIgnore(En, QStringLiteral("P"), QStringLiteral("absent"));
    EXPECT_EQ(FileBytes().count("<?xml"), 1);
    EXPECT_EQ(Ignored(TLocalSettings(ConfigPath()), En, QStringLiteral("P")),
              (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST_F(LocalSettingsTest, DeletingCorrectsAnExistingDeclaration)
{
    // Deleting changes the declared encoding to utf-8 in place. The standalone attribute has to
    // survive, so the declaration is corrected and not replaced by a new one.
    WriteConfig("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>\n<config><products>"
                "<product name=\"P\" language=\"en\"><filestoignore/></product></products></config>");
    TLocalSettings store(ConfigPath());
    store.DeleteFileIgnore(En, QStringLiteral("P"), QStringLiteral("x"));
    EXPECT_TRUE(FileBytes().startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"))
        << FileBytes().constData();
}

TEST_F(LocalSettingsTest, DeletingForAnUnknownProductChangesNothingOnDisk)
{
    // Neither call finds a list to delete from: Q is unknown and P has no filestoignore. A save
    // after deleting would have put a declaration in front, so equal bytes show that nothing was
    // written.
    const QByteArray content = "<config><products><product name=\"P\" language=\"en\"/></products></config>";
    WriteConfig(content);
    TLocalSettings store(ConfigPath());
    store.DeleteFileIgnore(En, QStringLiteral("Q"), QStringLiteral("x"));
    store.DeleteFileIgnore(En, QStringLiteral("P"), QStringLiteral("x")); // product without a list
    EXPECT_EQ(FileBytes(), content);
}

TEST_F(LocalSettingsTest, EntryWithoutNameIsReportedByElementAndAttribute)
{
    // The two missing names are treated differently. A product without a name is passed over,
    // while a nameless entry in the list being read raises an error.
    WriteConfig("<config><products>"
                "<product language=\"en\"/>" // never matches
                "<product name=\"P\" language=\"en\"><filestoignore><file "
                "name=\"a\"/><file/></filestoignore></product>"
                "</products></config>");
    TLocalSettings store(ConfigPath());
    try {
        QStringList files;
        store.FilesToIgnore(En, QStringLiteral("P"), files);
        FAIL() << "no error";
    } catch (const TError &error) {
        // The message has to quote both the element and the attribute, so a user can find the spot
        // in the file.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"file\""))) << error.what();
        EXPECT_TRUE(error.Message().contains(QStringLiteral("\"name\""))) << error.what();
    }
    // The damaged entry belongs to P, so asking for another product still works and does not
    // raise.
    EXPECT_TRUE(Ignored(store, En, QStringLiteral("Other")).isEmpty());
}

TEST_F(LocalSettingsTest, UnreadableFileIsKeptAsideAndAFreshStoreStarts)
{
    // The products element is closed by the wrong tag, which makes the parser reject the whole
    // file.
    const QByteArray broken = "<config><products></config>";
    WriteConfig(broken);
    TLocalSettings store(ConfigPath());
    ASSERT_TRUE(store.Unreadable().has_value());
    // The broken file is moved under a new name beside the original, and the usual path then holds
    // a fresh initial file that can be saved to at once.
    QFile kept(store.Unreadable()->keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
    EXPECT_TRUE(kept.fileName().startsWith(ConfigPath() + QStringLiteral(".unreadable-")));
    EXPECT_FALSE(store.Unreadable()->reason.isEmpty());
    EXPECT_EQ(FileBytes(), InitialBytes);
    store.AddFileIgnore(En, Bot, QStringLiteral("a"));
    EXPECT_EQ(Ignored(TLocalSettings(ConfigPath()), En, Bot), QStringList{QStringLiteral("a")});

    // A second unreadable file does not overwrite the first one kept.
    WriteConfig("not xml");
    TLocalSettings again(ConfigPath());
    ASSERT_TRUE(again.Unreadable().has_value());
    EXPECT_NE(again.Unreadable()->keptAs, store.Unreadable()->keptAs);
    // Three files are expected: the current settings and the two kept aside. With a reused name
    // there would be two.
    EXPECT_EQ(SettingsFolderEntries().size(), 3);
}

TEST_F(LocalSettingsTest, FailedSaveRaisesKeepsOldFileAndChangeInMemory)
{
    TLocalSettings store(ConfigPath());
    store.AddFileIgnore(En, Bot, QStringLiteral("first"));
    // These bytes, holding "first" alone, are what must still be on disk after the failed save.
    const QByteArray before = FileBytes();

    // With the folder turned into a plain file no temporary file can be made.
    const QString folder = FFolder.filePath(QStringLiteral("Settings"));
    // The real folder is moved away whole, so its settings file stays intact and can be put back
    // later.
    const QString parked = FFolder.filePath(QStringLiteral("parked"));
    ASSERT_TRUE(QDir().rename(folder, parked));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        // The save raises, but the entry has already been added in memory and stays there.
        store.AddFileIgnore(En, Bot, QStringLiteral("second"));
        FAIL() << "no error";
    } catch (const TError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("updaterConfig.xml"))) << error.what();
    }
    // The plain file has to go first, since the folder is renamed back to the same name.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(parked, folder));
    EXPECT_EQ(FileBytes(), before);

    // A save writes the whole list from memory, so this one also brings "second" to disk, in the
    // order the entries were added.
    store.AddFileIgnore(En, Bot, QStringLiteral("third"));
    EXPECT_EQ(Ignored(TLocalSettings(ConfigPath()), En, Bot),
              (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(SettingsFolderEntries(), QStringList{QStringLiteral("updaterConfig.xml")})
        << "no temporary left";
}
