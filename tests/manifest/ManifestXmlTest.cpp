/*
 * Checks the helpers that parse manifest text, read attributes from its elements and decide
 * whether a local file differs from its entry. Parsing comes first, and pugixml nodes are mere
 * handles into the parsed document, so a document has to outlive the nodes taken from it.
 * ReadFileEntry turns a node into an entry that stands on its own, which LocalCopyDiffers and
 * EntryJob then work from. A missing attribute is no error while the entry is read, only once its
 * value is asked for.
 */
#include "manifest/ManifestXml.h"
#include "manifest/Utils.h"
#include "platform/TError.h"
#include "support/TestFolder.h"

#include <functional>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
// Gives the message of the TError that action throws, or a marker if it throws nothing. Exceptions
// of other types pass through and fail the test.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const TError &error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}
} // namespace

TEST(ParseManifest, ErrorCarriesTheParsersDescriptionAndPosition)
{
    // The third line starts with "</", so column 3 is where the name "root" begins. The é before
    // it takes two bytes in UTF-8: a byte offset used as a character offset would land one column
    // too far.
    const QString message = ErrorOf([] { ParseManifest(QStringLiteral("<root>\n  <é a=\"1\">\n</root>")); });
    EXPECT_TRUE(message.contains(QLatin1String("Start-end tags mismatch"))) << message.toStdString();
    // Column counted in characters, not in UTF-8 bytes.
    EXPECT_TRUE(message.contains(QLatin1String("line 3, column 3"))) << message.toStdString();

    // Text without any element must raise too; the marker would mean that nothing was thrown.
    EXPECT_FALSE(ErrorOf([] { ParseManifest(QString()); }).contains(QLatin1String("<no error>")));
}

TEST(ParseManifest, DeclaredEntitiesAreNeverExpanded)
{
    // Both declared entities must stay as written, so a manifest cannot draw a local file's text
    // into a value. The predefined &amp; and the character reference &#65; need no declaration and
    // are still decoded, giving "&A".
    const pugi::xml_document document = ParseManifest(
        QStringLiteral("<!DOCTYPE m [<!ENTITY e \"EXPANDED\"><!ENTITY f SYSTEM \"file:///etc/passwd\">]>"
                       "<m><p name=\"&e;\" save=\"&f;\" amp=\"&amp;&#65;\"/></m>"));
    const pugi::xml_node product = document.document_element().child("p");
    EXPECT_EQ(RequiredAttribute(product, "name"), QLatin1String("&e;"));
    EXPECT_EQ(RequiredAttribute(product, "save"), QLatin1String("&f;"));
    EXPECT_EQ(RequiredAttribute(product, "amp"), QLatin1String("&A"));
}

TEST(RequiredAttribute, MissingIsAFormatErrorNamingElementAndAttribute)
{
    const pugi::xml_document document = ParseManifest(QStringLiteral("<m><file save=\"\" hash=\"Ω\"/></m>"));
    const pugi::xml_node file = document.document_element().child("file");
    EXPECT_EQ(RequiredAttribute(file, "save"), QString()); // empty is a value
    EXPECT_EQ(RequiredAttribute(file, "hash"), QStringLiteral("Ω"));
    const QString message = ErrorOf([&] { RequiredAttribute(file, "url"); });
    EXPECT_TRUE(message.contains(QLatin1String("\"file\"")) && message.contains(QLatin1String("\"url\"")))
        << message.toStdString();
}

TEST(AttributeEquals, ComparesWholeValuesAndMissingNeverMatches)
{
    const pugi::xml_document document = ParseManifest(QStringLiteral("<m language=\"en\" empty=\"\"/>"));
    const pugi::xml_node m = document.document_element();
    EXPECT_TRUE(AttributeEquals(m, "language", QStringLiteral("en")));
    EXPECT_FALSE(AttributeEquals(m, "language", QStringLiteral("EN")));
    EXPECT_FALSE(AttributeEquals(m, "language", QStringLiteral("en ")));
    // A null QString equals an empty value, so a comparison alone could not tell an empty
    // attribute from a missing one. The next check needs that difference.
    EXPECT_TRUE(AttributeEquals(m, "empty", QString()));
    EXPECT_FALSE(AttributeEquals(m, "missing", QString()));
}

TEST(ChildElements, SkipsStrayText)
{
    const pugi::xml_document document = ParseManifest(QStringLiteral("<m>text<a/>more<b/></m>"));
    // pugixml keeps text as nodes of its own: the root has four children here, and only a and b
    // are elements.
    const std::vector<pugi::xml_node> children = ChildElements(document.document_element());
    ASSERT_EQ(children.size(), 2u);
    EXPECT_STREQ(children[1].name(), "b");
}

TEST(LocalCopyDiffers, MissingFileDiffersAndHashZeroIsNeverCompared)
{
    const test::TestFolder program;
    // The CRC-32 of these nine digits is the well-known check value CBF43926, or 3421780262
    // unsigned. Read as a signed 32-bit number it is 3421780262 - 4294967296 = -873187034, the one
    // form that matches below: the hash is compared as text, not by value.
    program.WriteFile(QStringLiteral("present.txt"), "123456789");
    const QString present = program.PathOf(QStringLiteral("present.txt"));
    const QString missing = program.PathOf(QStringLiteral("missing.txt"));

    struct Case {
        const char *name;
        const char *entry;
        bool presentDiffers;
        bool missingDiffers;
    };
    const Case cases[] = {
        {"hash zero", "<f hash=\"0\"/>", false, true},
        {"same hash text", "<f hash=\"-873187034\"/>", false, true},
        {"unsigned form", "<f hash=\"3421780262\"/>", true, true},
        {"hexadecimal form", "<f hash=\"CBF43926\"/>", true, true},
        {"leading plus", "<f hash=\"+891568578\"/>", true, true},
        {"other content", "<f hash=\"891568578\"/>", true, true},
    };
    // The parsed document is gone once this returns, so the entry must hold its own copies of what
    // it read.
    const auto entry = [](const QString &text) {
        return ReadFileEntry(ParseManifest(text).document_element(), CatalogueEntryFormat);
    };
    for (const Case &c : cases) {
        const TFileEntry file = entry(QString::fromLatin1(c.entry));
        EXPECT_EQ(LocalCopyDiffers(present, file), c.presentDiffers) << c.name;
        EXPECT_EQ(LocalCopyDiffers(missing, file), c.missingDiffers) << c.name;
    }

    // The hash is needed only when there is a file to compare.
    const TFileEntry noHash = entry(QStringLiteral("<f/>"));
    EXPECT_TRUE(LocalCopyDiffers(missing, noHash));
    EXPECT_THROW(LocalCopyDiffers(present, noHash), TError);
}

TEST(ReadFileEntry, ReadsEachFormatsAttributesAndLeavesMissingOnesOut)
{
    // The first element has both SaveName="a" and save="other": the bot format must take the first
    // and ignore the second. The other two have sizes that are no plain decimal number, and both
    // must read as no size at all, not as -1 or 12.
    const pugi::xml_document document = ParseManifest(QStringLiteral(
        R"(<m><FILE SaveName="a" UrlName="u" Hash="7" size="12" sha256="ab" chunkIndex="/c/a.idx" )"
        R"(chunkIndexSha256="cd" save="other"/><File save="" size="-1"/><File size="12x"/></m>)"));
    const std::vector<pugi::xml_node> e = ChildElements(document.document_element());
    const TFileEntry bot = ReadFileEntry(e[0], BotEntryFormat);
    EXPECT_EQ(bot.element, QLatin1String("FILE"));
    EXPECT_EQ(bot.Path(), QLatin1String("a"));
    EXPECT_EQ(bot.Url(), QLatin1String("u"));
    EXPECT_EQ(bot.Hash(), QLatin1String("7"));
    EXPECT_EQ(bot.size, 12);
    EXPECT_EQ(bot.sha256, QStringLiteral("ab"));
    EXPECT_EQ(bot.chunkIndex, "/c/a.idx");
    EXPECT_EQ(bot.chunkIndexSha256, "cd");

    const TFileEntry bare = ReadFileEntry(e[1], CatalogueEntryFormat);
    EXPECT_EQ(bare.Path(), QString()); // empty is a value
    EXPECT_FALSE(bare.size.has_value());
    EXPECT_FALSE(bare.sha256.has_value());
    EXPECT_TRUE(bare.chunkIndex.empty() && bare.chunkIndexSha256.empty());
    // Reading this entry raised nothing although it has no url. The error comes only now, and
    // names the attribute as the catalogue format spells it.
    const QString message = ErrorOf([&] { bare.Url(); });
    EXPECT_TRUE(message.contains(QLatin1String("\"File\"")) && message.contains(QLatin1String("\"url\"")))
        << message.toStdString();
    EXPECT_FALSE(ReadFileEntry(e[2], CatalogueEntryFormat).size.has_value());

    // The job takes over what the entry says about the file, with the hash text "7" turned into
    // the number 7.
    const TDownloadJob job =
        EntryJob(bot, QStringLiteral("host"), QStringLiteral("/u"), QStringLiteral("/p/a"));
    EXPECT_EQ(job.hashes.size, 12);
    EXPECT_EQ(job.chunkIndex, "/c/a.idx");
    EXPECT_EQ(job.chunkIndexSha256, "cd");
    EXPECT_EQ(job.hashes.crc32, 7u);
    EXPECT_EQ(job.hashes.sha256, QStringLiteral("ab"));
}
