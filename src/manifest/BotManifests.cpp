#include "BotManifests.h"

#include "manifest/ManifestPaths.h"
#include "manifest/ManifestXml.h"
#include "manifest/Utils.h"
#include "verified/CheckedFiles.h"

#include <string>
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

pugi::xml_node FindProductEntry(const pugi::xml_document &manifest, const QString &key)
{
    const pugi::xml_node root = manifest.document_element();
    for (int n = 0;; ++n) {
        const pugi::xml_node entry = root.child(("PR" + std::to_string(n)).c_str());
        if (!entry)
            return {};
        const pugi::xml_node name = entry.child("PName");
        if (!name)
            return {};
        if (AttributeEquals(name, "Value", key))
            return entry;
    }
}

bool IsNewsElement(pugi::xml_node child)
{
    return child.type() == pugi::node_element && std::string_view(child.name()) == "PNews";
}

bool IsFileEntry(pugi::xml_node child)
{
    return child.type() == pugi::node_element && std::string_view(child.name()).starts_with("FILE");
}

std::optional<QString> BotFileLocalPath(pugi::xml_node fileEntry, const QString &folder)
{
    return ProductFileLocalPath(RequiredAttribute(fileEntry, "SaveName").remove(QStringLiteral("{AppDir}")),
                                folder);
}

TBotCheckRole BotCheckRole(const QString &localPath)
{
    const QString lower = localPath.toLower();
    if (lower.endsWith(QLatin1String("updater.exe")))
        return TBotCheckRole::Skipped;
    if (lower.endsWith(QLatin1String("quorvatin.exe")))
        return TBotCheckRole::MainProgram;
    return TBotCheckRole::Ordinary;
}

bool IsMainProgramFileName(const QString &fileName) { return fileName == QLatin1String("Quorvatin.exe"); }

pugi::xml_node FindSupplementEdition(const pugi::xml_document &supplement, const QString &langId)
{
    for (const pugi::xml_node edition : ChildElements(supplement.document_element().child("Quorvatin"))) {
        if (AttributeEquals(edition, "language", langId))
            return edition;
    }
    return {};
}

std::optional<QString> EditionLocalPath(pugi::xml_node edition)
{
    return ProductFileLocalPath(RequiredAttribute(edition, "save"));
}

bool EditionDiffers(pugi::xml_node edition, const QString &localPath, TCheckedFiles &files)
{
    const QString computed = HashText(files.Find(localPath) ? files.Crc32() : 0);
    const QString expected = RequiredAttribute(edition, "hash");
    return expected != QLatin1String("0") && computed != expected;
}

bool EditionDiffers(pugi::xml_node edition, const QString &localPath)
{
    TCheckedFiles files;
    return EditionDiffers(edition, localPath, files);
}

} // namespace varnix
