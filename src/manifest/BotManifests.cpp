/*
 * Reads the bot manifest and the supplement into plain structures and answers questions about
 * them: which entry belongs to a key, where a file lies locally, how it is checked. Both readers
 * pass the raw text through EscapeNewsTabs before the XML parser sees it, since afterwards the
 * tabs are gone. The finders return pointers into the structure they were given, which must
 * outlive them unchanged.
 */
#include "BotManifests.h"

#include "manifest/ManifestPaths.h"
#include "manifest/ManifestXml.h"
#include "manifest/Utils.h"
#include "verified/CheckedFiles.h"

#include <algorithm>
#include <string_view>

namespace varnix {

namespace {
const QString NewsTagStart = QStringLiteral("<PNews");
const QString EscapedTab = QStringLiteral("&#9;");
} // namespace

QString EscapeNewsTabs(const QString &raw)
{
    QString result;
    result.reserve(raw.size());
    // Two states drive the copy: a tab is replaced only while a news tag and a quoted value are
    // both open. Only the quote that opened a value closes it, so in "it's > 1" the apostrophe and
    // the '>' are plain text and the tag stays open.
    bool inNewsTag = false;
    QChar quote; // null while no quoted value is open
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (quote.isNull() && QStringView(raw).sliced(i).startsWith(NewsTagStart))
            inNewsTag = true;
        if (inNewsTag) {
            if (quote.isNull()) {
                if (c == u'"' || c == u'\'')
                    quote = c;
                else if (c == u'>')
                    inNewsTag = false;
            } else if (c == quote) {
                quote = QChar();
            }
        }
        if (inNewsTag && !quote.isNull() && c == u'\t')
            result += EscapedTab;
        else
            result += c;
    }
    return result;
}

namespace {
TBotChild ReadChild(pugi::xml_node element)
{
    const std::string_view name = element.name();
    if (name == "PNews")
        return {TBotChild::News, OptionalAttribute(element, "Value"), {}};
    if (name.starts_with("FILE"))
        return {TBotChild::File, std::nullopt, ReadFileEntry(element, BotEntryFormat)};
    return {};
}

TBotProduct ReadProduct(pugi::xml_node element)
{
    const pugi::xml_node name = element.child("PName");
    // hasName keeps a missing `PName` apart from one without `Value`: the first ends the search in
    // FindProductEntry, the second merely never matches a key.
    TBotProduct product{
        QString::fromUtf8(element.name()), static_cast<bool>(name), OptionalAttribute(name, "Value"), {}};
    for (const pugi::xml_node child : ChildElements(element))
        product.children.push_back(ReadChild(child));
    return product;
}
} // namespace

QString TBotChild::NewsText() const { return RequiredValue(news, QStringLiteral("PNews"), "Value"); }

TBotManifest ReadBotManifest(const QString &text)
{
    const pugi::xml_document document = ParseManifest(EscapeNewsTabs(text));
    TBotManifest manifest;
    for (const pugi::xml_node product : ChildElements(document.document_element()))
        manifest.products.push_back(ReadProduct(product));
    return manifest;
}

const TBotProduct *FindProductEntry(const TBotManifest &manifest, const QString &key)
{
    // With PR0, PR1 and PR3 the search asks for PR2, finds none and ends, so PR3 is never reached.
    // Each further round needs an entry with a new name, which bounds the loop.
    for (int n = 0;; ++n) {
        const QString element = QStringLiteral("PR%1").arg(n);
        const auto entry =
            std::find_if(manifest.products.cbegin(), manifest.products.cend(),
                         [&element](const TBotProduct &product) { return product.element == element; });
        if (entry == manifest.products.cend() || !entry->hasName)
            return nullptr;
        if (entry->key == key)
            return &*entry;
    }
}

std::optional<QString> BotFileLocalPath(const TFileEntry &fileEntry, const QString &folder)
{
    return ProductFileLocalPath(fileEntry.Path().remove(QStringLiteral("{AppDir}")), folder);
}

TBotCheckRole BotCheckRole(const QString &localPath)
{
    // Only the end of the path counts, so "Tools/MyUpdater.exe" becomes "tools/myupdater.exe" and
    // is skipped too.
    const QString lower = localPath.toLower();
    if (lower.endsWith(QLatin1String("updater.exe")))
        return TBotCheckRole::Skipped;
    if (lower.endsWith(QLatin1String("quorvatin.exe")))
        return TBotCheckRole::MainProgram;
    return TBotCheckRole::Ordinary;
}

bool IsMainProgramFileName(const QString &fileName) { return fileName == QLatin1String("Quorvatin.exe"); }

TSupplement ReadSupplement(const QString &text)
{
    const pugi::xml_document document = ParseManifest(EscapeNewsTabs(text));
    TSupplement supplement;
    for (const pugi::xml_node edition : ChildElements(document.document_element().child("Quorvatin")))
        supplement.editions.push_back(
            {OptionalAttribute(edition, "language"), ReadFileEntry(edition, EditionFormat)});
    return supplement;
}

const TFileEntry *FindSupplementEdition(const TSupplement &supplement, const QString &langId)
{
    // An edition without `language` holds no value and so equals no id, not even an empty one.
    for (const TEdition &edition : supplement.editions) {
        if (edition.language == langId)
            return &edition.file;
    }
    return nullptr;
}

std::optional<QString> EditionLocalPath(const TFileEntry &edition)
{
    return ProductFileLocalPath(edition.Path());
}

bool EditionDiffers(const TFileEntry &edition, const QString &localPath, TCheckedFiles &files)
{
    // Crc32 takes no path, so Find must select the file first. A missing file counts as 0: an
    // expected "0" then asks for no fetch, any other hash does.
    const QString computed = HashText(files.Find(localPath) ? files.Crc32() : 0);
    const QString expected = edition.Hash();
    return expected != QLatin1String("0") && computed != expected;
}

bool EditionDiffers(const TFileEntry &edition, const QString &localPath)
{
    TCheckedFiles files;
    return EditionDiffers(edition, localPath, files);
}

} // namespace varnix
