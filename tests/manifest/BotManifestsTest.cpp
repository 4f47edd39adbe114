/*
 * Checks how bot manifests and supplements are read and how their entries lead to local files.
 * Manifest text has the tabs in its news escaped, is parsed into products and their children, and
 * is then searched for the entry with the wanted key. Supplement text yields editions, chosen by
 * language. The remaining tests cover the paths derived from both kinds of entry, the special
 * treatment of certain program names, and the comparison of an edition's hash with a file on disk.
 */
#include "manifest/BotManifests.h"
#include "manifest/ManifestPaths.h"
#include "manifest/ManifestXml.h"
#include "platform/TError.h"
#include "support/TestFolder.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace varnix;

TEST(EscapeNewsTabs, EscapesTabsOnlyInsideQuotedValuesOfNewsTags)
{
    struct Case {
        const char *name;
        const char *raw;
        const char *escaped;
    };
    // Each row isolates one rule of the scan. Only tabs between quotes change, a value ends at the
    // same kind of quote that opened it, and the tag name has to begin with PNews in exactly that
    // case. A tag start that stands inside another element's value must not switch the escaping
    // on.
    const Case cases[] = {
        {"two tabs in the value", "<PNews Value=\"a\tb\tc\"/>", "<PNews Value=\"a&#9;b&#9;c\"/>"},
        {"between attributes and after the tag", "<PNews\tA=\"\t\"\tB='x'>\t</PNews>",
         "<PNews\tA=\"&#9;\"\tB='x'>\t</PNews>"},
        {"apostrophe inside double quotes", "<PNews V=\"it's\ta\"\tW='\t'/>",
         "<PNews V=\"it's&#9;a\"\tW='&#9;'/>"},
        {"other elements untouched", "<PName Value=\"a\tb\"/><X V=\"\t\"/>",
         "<PName Value=\"a\tb\"/><X V=\"\t\"/>"},
        {"any name beginning with PNews", "<PNewsOld V=\"\t\"/>", "<PNewsOld V=\"&#9;\"/>"},
        {"case matters", "<pnews V=\"\t\"/>", "<pnews V=\"\t\"/>"},
        {"a tag inside a value opens nothing", "<X V=\"<PNews\t\"/><X W=\"\t\"/>",
         "<X V=\"<PNews\t\"/><X W=\"\t\"/>"},
        {"no news at all", "a\tb", "a\tb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscapeNewsTabs(QString::fromLatin1(c.raw)), QString::fromLatin1(c.escaped)) << c.name;
}

TEST(EscapeNewsTabs, KeepsNewsTabsThroughTheParser)
{
    const QString raw = QStringLiteral("<R><PR0><PNews Value=\"one\ttwo\"/></PR0></R>");
    // XML attribute normalisation turns a literal tab into a blank but keeps one written as a
    // character reference. The escaping therefore has to happen before parsing; afterwards the tab
    // is already lost.
    const pugi::xml_document escaped = ParseManifest(EscapeNewsTabs(raw));
    EXPECT_EQ(RequiredAttribute(escaped.document_element().first_child().first_child(), "Value"),
              QStringLiteral("one\ttwo"));
    // ReadBotManifest gets the raw text here and still returns the tab, so it does the escaping
    // itself and callers need not prepare the text.
    EXPECT_EQ(ReadBotManifest(raw).products.front().children.front().NewsText(), QStringLiteral("one\ttwo"));
    // Unescaped, the parser turns the tab into a blank.
    const pugi::xml_document plain = ParseManifest(raw);
    EXPECT_EQ(RequiredAttribute(plain.document_element().first_child().first_child(), "Value"),
              QStringLiteral("one two"));
}

TEST(FindProductEntry, SearchesNumberedEntriesUntilTheFirstGap)
{
    struct Case {
        const char *name;
        const char *manifest;
        const char *found; // name of the expected entry, nullptr for none
    };
    // The search asks for PR0, PR1 and so on by number, not by position in the document. With PR0
    // and PR2 it stops at the missing PR1 and never reaches the match in PR2. An entry without
    // PName stops it too, while a PName without Value is merely passed over.
    const Case cases[] = {
        {"second entry",
         "<R><PR0><PName Value=\"Other\"/></PR0><PR1><PName Value=\"Quorvatin(en)\"/></PR1></R>", "PR1"},
        {"numbering gap",
         "<R><PR0><PName Value=\"Other\"/></PR0><PR2><PName Value=\"Quorvatin(en)\"/></PR2></R>", nullptr},
        {"entry without PName ends the search",
         "<R><PR0><PNews Value=\"\"/></PR0><PR1><PName Value=\"Quorvatin(en)\"/></PR1></R>", nullptr},
        {"only the first PName counts",
         "<R><PR0><PName Value=\"Other\"/><PName Value=\"Quorvatin(en)\"/></PR0></R>", nullptr},
        {"missing Value never matches",
         "<R><PR0><PName/></PR0><PR1><PName Value=\"Quorvatin(en)\"/></PR1></R>", "PR1"},
        {"key compared with case", "<R><PR0><PName Value=\"quorvatin(en)\"/></PR0></R>", nullptr},
        {"no leading zeros", "<R><PR00><PName Value=\"Quorvatin(en)\"/></PR00></R>", nullptr},
        {"entries in any order",
         "<R><PR1><PName Value=\"Quorvatin(en)\"/></PR1><PR0><PName Value=\"x\"/></PR0></R>", "PR1"},
    };
    for (const Case &c : cases) {
        const TBotManifest manifest = ReadBotManifest(QString::fromLatin1(c.manifest));
        // The result is a pointer, null when nothing matches. The manifest stays in a named local
        // so that it outlives the use of the entry.
        const TBotProduct *entry = FindProductEntry(manifest, BotProductKey);
        if (c.found)
            EXPECT_EQ(entry ? entry->element : QString(), QString::fromLatin1(c.found)) << c.name;
        else
            EXPECT_FALSE(entry) << c.name;
    }
}

TEST(BotManifests, ChildKindsOfAProductEntry)
{
    // A name that begins with FILE in capitals makes a file entry, so FILE_a counts while file1
    // and XFILE do not. News needs the exact name PNews, unlike the tab escaping, which also
    // accepts PNewsOld.
    const TBotManifest manifest = ReadBotManifest(QStringLiteral(
        "<R><PR0><FILE/><FILE1/><FILE_a/><file1/><XFILE/><PNews Value=\"n\"/><PNewsOld/>text</PR0></R>"));
    QStringList files;
    QStringList news;
    for (const TBotChild &child : manifest.products.front().children) {
        if (child.kind == TBotChild::File)
            files << child.file.element;
        if (child.kind == TBotChild::News)
            news << child.NewsText();
    }
    EXPECT_EQ(files,
              QStringList({QStringLiteral("FILE"), QStringLiteral("FILE1"), QStringLiteral("FILE_a")}));
    EXPECT_EQ(news, QStringList({QStringLiteral("n")}));
    // Every element child counts on the check's bar, stray text does not.
    EXPECT_EQ(manifest.products.front().children.size(), 7u);
}

TEST(BotFileLocalPath, DeletesAppDirBeforeJudgingThePath)
{
    // The manifest is a temporary, but the lambda's return type is deduced as a plain value, so
    // the caller gets a copy of the file entry that outlives it.
    const auto file = [](const QString &attributes) {
        return ReadBotManifest(QStringLiteral("<R><PR0><FILE %1/></PR0></R>").arg(attributes))
            .products.front()
            .children.front()
            .file;
    };
    const auto localPath = [&file](const char *saveName) {
        return BotFileLocalPath(file(QStringLiteral("SaveName=\"%1\"").arg(QString::fromLatin1(saveName))));
    };
    const QString mainProgram = QDir::current().filePath(QStringLiteral("Quorvatin.exe"));
    EXPECT_EQ(localPath("{AppDir}/Quorvatin.exe"), mainProgram);
    EXPECT_EQ(localPath("{AppDir}\\Quorvatin.exe"), mainProgram);
    EXPECT_EQ(localPath("Quorvatin.exe"), mainProgram);
    // The marker is deleted wherever it stands, not just at the front: this name becomes
    // "/scripts/a.dll", and its leading slash is then dropped.
    EXPECT_EQ(localPath("{AppDir}/scripts/{AppDir}a.dll"),
              QDir::current().filePath(QStringLiteral("scripts/a.dll")));
    // The marker is matched with case, so this spelling remains as an ordinary folder name.
    EXPECT_EQ(localPath("{APPDIR}/a.dll"), QDir::current().filePath(QStringLiteral("{APPDIR}/a.dll")));

    // Several of these look harmless until the marker is gone: ".{AppDir}./x.dll" turns into
    // "../x.dll" and "C{AppDir}:/x.dll" into "C:/x.dll". Judging the path before the deletion
    // would let them through. A name that is empty after the deletion is refused as well.
    for (const char *hostile : {".{AppDir}./x.dll", "{AppDir}/../x.dll", "../a.dll", "scripts\\..\\..\\a.dll",
                                "{AppDir}", "{AppDir}/", "/{AppDir}/x.dll", "C{AppDir}:/x.dll"}) {
        EXPECT_FALSE(localPath(hostile).has_value()) << hostile;
    }
    // A missing SaveName raises an error, whereas a refused path gives an empty optional; callers
    // have to handle the two separately.
    EXPECT_THROW(BotFileLocalPath(file(QStringLiteral("Hash=\"0\""))), TError);
}

TEST(BotSpecialNames, CheckAndDownloadUseDifferentTests)
{
    struct Case {
        const char *path;
        TBotCheckRole checkRole;
        bool downloadTakesSupplement;
    };
    // The check looks at how the path ends, ignoring case, so "myquorvatin.exe" and
    // "bin/QUORVATIN.EXE" count as the main program there. The download test is narrower and
    // accepts just "Quorvatin.exe" from this table. Using one test for both would change which
    // files take the supplement.
    const Case cases[] = {
        {"updater.exe", TBotCheckRole::Skipped, false},
        {"UpDaTeR.ExE", TBotCheckRole::Skipped, false},
        {"Varnix Updater.exe", TBotCheckRole::Skipped, false},
        {"Quorvatin.exe", TBotCheckRole::MainProgram, true},
        {"bin/QUORVATIN.EXE", TBotCheckRole::MainProgram, false},
        {"myquorvatin.exe", TBotCheckRole::MainProgram, false},
        {"Quorvatin.exe.bak", TBotCheckRole::Ordinary, false},
        {"scripts/a.dll", TBotCheckRole::Ordinary, false},
    };
    for (const Case &c : cases) {
        // The optional is dereferenced directly, so the table may hold only paths that
        // ManifestLocalPath accepts.
        const QString local = *ManifestLocalPath(QString::fromLatin1(c.path));
        EXPECT_EQ(BotCheckRole(local), c.checkRole) << c.path;
        EXPECT_EQ(IsMainProgramFileName(ListName(local)), c.downloadTakesSupplement) << c.path;
    }
}

TEST(SupplementEdition, FirstEditionOfTheLanguage)
{
    const TSupplement supplement = ReadSupplement(QStringLiteral(R"(<S>
      <Other><E language="en" save="wrong"/></Other>
      <Quorvatin>
        <E save="no-language"/>
        <E language="EN" save="upper"/>
        <E language="en" save="first"/>
        <E language="en" save="second"/>
      </Quorvatin>
      <Quorvatin><E language="pt" save="second list"/></Quorvatin>
    </S>)"));
    // The edition without a language and the one with "EN" are passed over, and of the two "en"
    // editions the earlier wins.
    ASSERT_TRUE(FindSupplementEdition(supplement, QStringLiteral("en")));
    EXPECT_EQ(FindSupplementEdition(supplement, QStringLiteral("en"))->Path(), QLatin1String("first"));
    // "pt" occurs only in the second Quorvatin element, and that one is not searched.
    EXPECT_FALSE(FindSupplementEdition(supplement, QStringLiteral("pt")));
    // An edition directly below the root is not found; it has to stand inside a Quorvatin element.
    EXPECT_FALSE(FindSupplementEdition(ReadSupplement(QStringLiteral("<S><E language=\"en\"/></S>")),
                                       QStringLiteral("en")));
}

TEST(SupplementEdition, LocalPathKeepsAppDirAndRefusesParentSteps)
{
    const TSupplement editions = ReadSupplement(QStringLiteral(
        R"(<S><Quorvatin><E save="/bin/Quorvatin.exe"/><E save="{AppDir}/Quorvatin.exe"/><E save="bin/../../x.exe"/><E/></Quorvatin></S>)"));
    std::vector<TFileEntry> e;
    for (const TEdition &edition : editions.editions)
        e.push_back(edition.file);
    EXPECT_EQ(EditionLocalPath(e[0]), QDir::current().filePath(QStringLiteral("bin/Quorvatin.exe")));
    // BotFileLocalPath would delete the marker, but here it stays in the path as a folder name.
    // The two functions are not interchangeable.
    EXPECT_EQ(EditionLocalPath(e[1]), QDir::current().filePath(QStringLiteral("{AppDir}/Quorvatin.exe")));
    // One step up would only leave bin; the second climbs above the program folder, so the path is
    // refused.
    EXPECT_FALSE(EditionLocalPath(e[2]).has_value());
    EXPECT_THROW(EditionLocalPath(e[3]), TError);
}

TEST(SupplementEdition, DiffersUnlessHashIsZeroOrMatches)
{
    const test::TestFolder program;
    program.WriteFile(QStringLiteral("Quorvatin.exe"), "abc");
    const QString present = program.PathOf(QStringLiteral("Quorvatin.exe"));
    const QString missing = program.PathOf(QStringLiteral("missing.exe"));

    struct Case {
        const char *hash;
        bool presentDiffers;
        bool missingDiffers;
    };
    // Unlike a manifest file entry, a missing edition file with hash "0" is
    // not fetched: its hash text "0" is simply compared.
    const Case cases[] = {{"0", false, false}, {"891568578", false, true}, {"0x352441C2", true, true}};
    const auto edition = [](const QString &element) {
        return ReadSupplement(QStringLiteral("<S><Quorvatin>%1</Quorvatin></S>").arg(element))
            .editions.front()
            .file;
    };
    for (const Case &c : cases) {
        const TFileEntry file = edition(QStringLiteral("<E hash=\"%1\"/>").arg(QLatin1String(c.hash)));
        EXPECT_EQ(EditionDiffers(file, present), c.presentDiffers) << c.hash;
        EXPECT_EQ(EditionDiffers(file, missing), c.missingDiffers) << c.hash;
    }
    // An edition without a hash raises an error even when the local file is missing; it is not
    // treated as "0".
    EXPECT_THROW(EditionDiffers(edition(QStringLiteral("<E/>")), missing), TError);
}
