/*
 * Checks the catalogue manifest: which products apply to a language and name, where their files
 * lie locally, and how the information text is prepared. ApplicableProducts returns pointers to
 * products, which the tests use while the manifest they came from is still alive. A second group
 * covers the Updater element, where FindUpdateEntries picks a helper and a build entry by the file
 * name in their URLs and gives a result only if both exist.
 */
#include "manifest/CatalogueManifest.h"
#include "manifest/ManifestPaths.h"
#include "platform/AsciiText.h"
#include "platform/TError.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace varnix;

namespace {
// Only the products "first" and "second|line" match "en" and "Maps" exactly. The others each miss
// by one detail: the case of the language or name, a missing attribute, or another language.
const QString Manifest = QStringLiteral(R"(<?xml version="1.0"?>
<Catalogue>
  <Products>
    <P language="en" name="Maps" info="first">
      <F save="maps/a.dat" hash="1" url="/f/a.dat"/>
    </P>
    <P language="EN" name="Maps" info="upper-case language"/>
    <P name="Maps" info="no language"/>
    <P language="en" info="no name"/>
    <P language="en" name="maps" info="lower-case name"/>
    <P language="en" name="Maps" info="second|line">
      <F save="/maps/a.dat" hash="0" url="/f/a2.dat"/>
    </P>
    <P language="pt" name="Maps" info="other language"/>
  </Products>
</Catalogue>)");

std::vector<QString> InfoTexts(const std::vector<const TCatalogueProduct *> &products)
{
    std::vector<QString> texts;
    for (const TCatalogueProduct *product : products)
        texts.push_back(product->info.value());
    return texts;
}
} // namespace

TEST(CatalogueManifest, ApplicableProductsKeepDuplicatesAndCompareExactly)
{
    const TCatalogueManifest manifest = ReadCatalogueManifest(Manifest);
    // Both matching products are returned, in document order; a repeated name neither replaces nor
    // merges the earlier product.
    EXPECT_EQ(InfoTexts(ApplicableProducts(manifest, QStringLiteral("en"), QStringLiteral("Maps"))),
              (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second|line")}));
    EXPECT_EQ(InfoTexts(ApplicableProducts(manifest, QStringLiteral("en"), QStringLiteral("maps"))),
              (std::vector<QString>{QStringLiteral("lower-case name")}));
    EXPECT_TRUE(ApplicableProducts(manifest, QStringLiteral("de"), QStringLiteral("Maps")).empty());

    int english = 0;
    for (const TCatalogueProduct &product : manifest.Products())
        english += IsProductOfLanguage(product, QStringLiteral("en"));
    // The name plays no part here, so the product without a name and the one called "maps" count
    // along with the two "Maps" entries, which makes four. "EN", "pt" and the product without a
    // language do not count.
    EXPECT_EQ(english, 4);
}

TEST(CatalogueManifest, ProductsElementIsRequiredButMayBeEmpty)
{
    // The temporary manifest lives until the end of the whole expression, long enough for empty()
    // to be called on the result.
    EXPECT_TRUE(ApplicableProducts(ReadCatalogueManifest(QStringLiteral("<c><Products/></c>")),
                                   QStringLiteral("en"), QStringLiteral("Maps"))
                    .empty());
    // The element must be a direct child of the root and spelt exactly "Products". An empty one is
    // valid, as above, but a missing one raises an error and does not pass for an empty list.
    for (const char *text : {"<c/>", "<c><products/></c>", "<c><x><Products/></x></c>"}) {
        EXPECT_THROW(ReadCatalogueManifest(QString::fromLatin1(text)).Products(), TError) << text;
    }
}

TEST(CatalogueManifest, FileEntriesWithAndWithoutLeadingSlashShareTheLocalFile)
{
    const TCatalogueManifest manifest = ReadCatalogueManifest(Manifest);
    const auto products = ApplicableProducts(manifest, QStringLiteral("en"), QStringLiteral("Maps"));
    const std::optional<QString> first = CatalogueFileLocalPath(products[0]->files.front());
    const std::optional<QString> second = CatalogueFileLocalPath(products[1]->files.front());
    // Both optionals must hold a path before they are dereferenced below, so the test stops here
    // if either is empty.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
    EXPECT_EQ(*first, QDir::current().filePath(QStringLiteral("maps/a.dat")));
    EXPECT_EQ(ListName(*first), QLatin1String("a.dat"));

    const auto entry = [](const char *attributes) {
        return ReadCatalogueManifest(QStringLiteral("<c><Products><P><F %1/></P></Products></c>")
                                         .arg(QLatin1String(attributes)))
            .Products()
            .front()
            .files.front();
    };
    // The second ".." climbs above the program folder, which gives an empty optional; a missing
    // save attribute raises an error instead.
    EXPECT_FALSE(CatalogueFileLocalPath(entry("save=\"maps/../../a.dat\"")).has_value());
    EXPECT_THROW(CatalogueFileLocalPath(entry("hash=\"1\"")), TError);
}

TEST(CatalogueManifest, InformationTextTurnsBarsIntoLineBreaks)
{
    // The product is returned by value, as a copy, because the manifest it is read from is a
    // temporary.
    const auto product = [](const char *element) {
        return ReadCatalogueManifest(
                   QStringLiteral("<c><Products>%1</Products></c>").arg(QLatin1String(element)))
            .Products()
            .front();
    };
    // Each bar becomes one CR LF pair. The double bar therefore leaves an empty line, and the bar
    // at the end is kept as a final line break.
    EXPECT_EQ(InformationText(product("<P info=\"a|b||c|\"/>")), QStringLiteral("a\r\nb\r\n\r\nc\r\n"));
    EXPECT_THROW(InformationText(product("<P/>")), TError);
}

TEST(UpdateEntries, LastEntryOfEachRoleByFileNameIgnoringAsciiCase)
{
    // Hashes 1 and 3 belong to names that equal "updater.exe" without regard to case, and the
    // later one wins. For the build, hash 2 is replaced by hash 6, since a colon also ends the
    // folder part. "my-updater.exe" and the name ending in ".old" fit neither role, because the
    // whole file name has to match.
    const TCatalogueManifest manifest = ReadCatalogueManifest(QStringLiteral(R"(<c>
      <Updater>
        <e url="/old/updater.exe" hash="1"/>
        <e url="/files/1.3/Varnix Updater.exe" hash="2"/>
        <e url="/files/UPDATER.EXE" hash="3"/>
        <e url="/files/my-updater.exe" hash="4"/>
        <e url="files\varnix updater.EXE.old" hash="5"/>
        <e url="C:Varnix Updater.exe" hash="6"/>
      </Updater>
      <Products/>
    </c>)"));
    const std::optional<TUpdateEntries> entries = FindUpdateEntries(manifest);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->helper.Hash(), QLatin1String("3"));
    EXPECT_EQ(entries->build.Hash(), QLatin1String("6"));
}

TEST(UpdateEntries, BothRolesAreNeededAndEveryUrlIsRead)
{
    // One role alone gives no result, and neither does an Updater element that is not a direct
    // child of the root. None of these is an error.
    const char *const withoutUpdate[] = {
        "<c/>",
        "<c><Updater/></c>",
        "<c><Updater><e url=\"/updater.exe\"/></Updater></c>",
        "<c><Updater><e url=\"/Varnix Updater.exe\"/></Updater></c>",
        "<c><x><Updater><e url=\"/updater.exe\"/><e url=\"/Varnix Updater.exe\"/></Updater></x></c>",
    };
    for (const char *text : withoutUpdate)
        EXPECT_FALSE(FindUpdateEntries(ReadCatalogueManifest(QString::fromLatin1(text))).has_value()) << text;

    // Both roles are present, yet the entry between them has no url, and that alone raises the
    // error.
    const TCatalogueManifest noUrl = ReadCatalogueManifest(
        QStringLiteral("<c><Updater><e url=\"/updater.exe\"/><e hash=\"1\"/><e url=\"/Varnix "
                       "Updater.exe\"/></Updater></c>"));
    EXPECT_THROW(FindUpdateEntries(noUrl), TError);
}

TEST(UpdateEntries, FileNameAndAsciiCaseRules)
{
    // Slash, backslash and colon all count as separators, and the name starts after the last of
    // them. A URL that ends in a separator has an empty file name.
    EXPECT_EQ(UpdateFileName(QStringLiteral("/a/b\\c:updater.exe")), QLatin1String("updater.exe"));
    EXPECT_EQ(UpdateFileName(QStringLiteral("updater.exe")), QLatin1String("updater.exe"));
    EXPECT_EQ(UpdateFileName(QStringLiteral("/files/")), QString());

    EXPECT_TRUE(SameTextAscii(u"VARNIX Updater.EXE", u"Varnix Updater.exe"));
    EXPECT_FALSE(SameTextAscii(u"É", u"é")); // only ASCII letters fold
    EXPECT_FALSE(SameTextAscii(u"updater.exe ", u"updater.exe"));
}
