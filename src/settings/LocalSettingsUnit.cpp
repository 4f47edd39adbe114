/*
 * Keeps the files the user ignores, per product and language, in an XML document that is loaded at
 * construction and then edited in memory. Lookups read only that document; adding or deleting an
 * entry changes it and then writes all of it back through Save. Saving and creating the first file
 * share one write routine, which raises TError when the file cannot be replaced. A file that does
 * not parse is renamed before a fresh one is written, and that order is what preserves its
 * content.
 */
#include "LocalSettingsUnit.h"

#include "manifest/ManifestXml.h"
#include "platform/TError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <pugixml.hpp>

namespace varnix {

namespace {
// Written when no settings file exists yet; these exact 48 bytes, with no
// declaration and no byte-order mark.
constexpr char InitialContent[] = "<config>\r\n  <products>\r\n  </products>\r\n</config>";

// Declarations, comments and processing instructions are kept, so that a
// save writes back everything it read.
constexpr unsigned ParseOptions = pugi::parse_full;

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

// Gives the first match, or a null node that tests as false; both callers rely on that to tell a
// listed file from an unlisted one.
pugi::xml_node FindFileEntry(const pugi::xml_node &list, const QString &fileName)
{
    for (const pugi::xml_node &entry : list.children())
        if (AttributeEquals(entry, "name", fileName))
            return entry;
    return {};
}

// Makes the element when it is missing, so a caller can add below it without checking; call it
// only where a change to the document is wanted.
pugi::xml_node FirstChild(pugi::xml_node parent, const char *name)
{
    if (pugi::xml_node found = parent.child(name))
        return found;
    return parent.append_child(name);
}

// Makes the document begin with an XML declaration that names UTF-8, the encoding Save writes.
void SetUtf8Declaration(pugi::xml_document &document)
{
    pugi::xml_node declaration = document.first_child();
    if (declaration.type() != pugi::node_declaration)
        declaration = document.prepend_child(pugi::node_declaration);
    // XML wants the version ahead of the encoding, so a missing version goes in front: a
    // declaration with only an encoding ends up as version="1.0" encoding="utf-8".
    if (!declaration.attribute("version"))
        declaration.prepend_attribute("version");
    declaration.attribute("version").set_value("1.0");
    if (!declaration.attribute("encoding"))
        declaration.insert_attribute_after("encoding", declaration.attribute("version"));
    declaration.attribute("encoding").set_value("utf-8");
}

class TByteWriter final : public pugi::xml_writer {
public:
    void write(const void *data, size_t size) override
    {
        // pugixml may hand over the document in several pieces, so each is appended rather than
        // replacing the last.
        bytes.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }
    QByteArray bytes;
};

// The new content goes to a temporary file beside the old one, reaches the
// disk and only then replaces it: a crash or a full disk leaves the old file.
void WriteWholeFile(const QString &path, const QByteArray &content)
{
    // Replacing by rename would ignore a read-only mark; honour it.
    const QFileInfo existing(path);
    // A file that does not exist yet must pass this check, or the first one could never be
    // created.
    if (existing.exists() && !existing.isWritable())
        throw TError(
            QStringLiteral("Cannot write the settings file %1: the file is read-only.").arg(Native(path)));
    QSaveFile file(path);
    // The steps run in order and stop at the first failure; without a successful commit the
    // temporary file is dropped and the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw TError(
            QStringLiteral("Cannot write the settings file %1: %2").arg(Native(path), file.errorString()));
}
} // namespace

TLocalSettings::TLocalSettings(const QString &configFile)
    : FConfigFile(configFile), FConfigXml(std::make_shared<pugi::xml_document>())
{
    if (!QFileInfo::exists(FConfigFile))
        CreateInitialFile();
    // A false result means the old file has already been moved aside, so the name is free for a
    // new one; the second load then fills the document from the initial content.
    if (!Load()) {
        CreateInitialFile();
        Load();
    }
}

TLocalSettings::~TLocalSettings() = default;

// Returns false only after the unparsable file has been renamed; a file that cannot be opened or
// renamed raises TError instead.
bool TLocalSettings::Load()
{
    QFile file(FConfigFile);
    if (!file.open(QIODevice::ReadOnly))
        throw TError(QStringLiteral("Cannot read the settings file %1: %2")
                         .arg(Native(FConfigFile), file.errorString()));
    const QByteArray content = file.readAll();
    file.close();
    // An empty file has no document element, which pugixml reports as an error, so it is treated
    // as unreadable too.
    const pugi::xml_parse_result parsed =
        FConfigXml->load_buffer(content.constData(), static_cast<size_t>(content.size()), ParseOptions);
    if (parsed)
        return true;
    KeepUnreadableFile(
        QStringLiteral("%1 at byte %2").arg(QString::fromUtf8(parsed.description())).arg(parsed.offset));
    return false;
}

// An unreadable file must neither stop the program for good nor be lost:
// it is kept beside the new one, where the user can look at it.
void TLocalSettings::KeepUnreadableFile(const QString &reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString keptAs = FConfigFile + QStringLiteral(".unreadable-") + stamp;
    // The stamp is only exact to the second, so a second file kept within the same second gets
    // "-2" after it, the next "-3".
    for (int copy = 2; QFileInfo::exists(keptAs); ++copy)
        keptAs = FConfigFile + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(copy);
    // QFile::rename does not overwrite an existing file. Going on after a failure would let the
    // constructor write the initial content over the user's file, hence the throw.
    if (!QFile::rename(FConfigFile, keptAs))
        throw TError(QStringLiteral("The settings file %1 cannot be read (%2) and cannot be renamed to %3.")
                         .arg(Native(FConfigFile), reason, Native(keptAs)));
    FUnreadable = TUnreadableSettings{keptAs, reason};
}

void TLocalSettings::CreateInitialFile() const
{
    // Only the settings folder itself is made; a missing program folder is
    // not recreated behind the user's back.
    const QString folder = QFileInfo(FConfigFile).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
        throw TError(QStringLiteral("Cannot create the settings folder %1.").arg(Native(folder)));
    // The size of the array counts its terminating zero, which must not reach the file.
    WriteWholeFile(FConfigFile, QByteArray(InitialContent, sizeof InitialContent - 1));
}

void TLocalSettings::Save() const
{
    TByteWriter writer;
    // A declaration is written only when the document holds one.
    FConfigXml->save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    WriteWholeFile(FConfigFile, writer.bytes);
}

// Both name and language must match, as one product may be listed once per language. Null nodes
// give null children, so a document without a product list simply yields a null node.
pugi::xml_node TLocalSettings::FindProduct(const QString &langId, const QString &productName) const
{
    const pugi::xml_node products = FConfigXml->document_element().child("products");
    for (const pugi::xml_node &product : products.children())
        if (AttributeEquals(product, "name", productName) && AttributeEquals(product, "language", langId))
            return product;
    return {};
}

void TLocalSettings::FilesToIgnore(const QString &langId, const QString &productName,
                                   QStringList &files) const
{
    // Cleared first, so an unknown product or one without a list gives an empty result, not the
    // caller's earlier names.
    files.clear();
    const pugi::xml_node list = FindProduct(langId, productName).child("filestoignore");
    for (const pugi::xml_node &entry : list.children()) {
        // Comments are kept when parsing and turn up among the children; without this check one
        // would be reported as damage.
        if (entry.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute name = entry.attribute("name");
        if (!name)
            throw TError(
                QStringLiteral("The settings file %1 is damaged: an element \"%2\" in the list of \"%3\" "
                               "has no attribute \"name\".")
                    .arg(Native(FConfigFile), QString::fromUtf8(entry.name()), productName));
        files << QString::fromUtf8(name.value());
    }
}

void TLocalSettings::AddFileIgnore(const QString &langId, const QString &productName, const QString &fileName)
{
    pugi::xml_node products = FirstChild(FConfigXml->document_element(), "products");
    pugi::xml_node product = FindProduct(langId, productName);
    if (!product) {
        // A node is a handle into the document's tree, so what is appended through it is part of
        // what Save writes.
        product = products.append_child("product");
        product.append_attribute("name").set_value(productName.toUtf8().constData());
        product.append_attribute("language").set_value(langId.toUtf8().constData());
    }
    pugi::xml_node list = FirstChild(product, "filestoignore");
    // A name already listed is not added twice, which lets a deletion remove just one entry; the
    // file is saved either way.
    if (!FindFileEntry(list, fileName))
        list.append_child("file").append_attribute("name").set_value(fileName.toUtf8().constData());
    Save();
}

void TLocalSettings::DeleteFileIgnore(const QString &langId, const QString &productName,
                                      const QString &fileName)
{
    // Nothing is created here, unlike when adding: without a list the file stays untouched.
    pugi::xml_node list = FindProduct(langId, productName).child("filestoignore");
    if (!list)
        return;
    if (const pugi::xml_node entry = FindFileEntry(list, fileName))
        list.remove_child(entry);
    SetUtf8Declaration(*FConfigXml);
    Save();
}

QString UnreadableSettingsNotice(const TUnreadableSettings &unreadable)
{
    // Both values are filled in by one call, so a "%2" inside the reason is not taken for a
    // placeholder.
    return QStringLiteral(
               "The settings file could not be read (%1). It was kept as %2, and a new, empty list of "
               "ignored files was started.")
        .arg(unreadable.reason, QDir::toNativeSeparators(unreadable.keptAs));
}

} // namespace varnix
