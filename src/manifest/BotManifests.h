#pragma once
#include "manifest/FileEntry.h"
#include "platform/CurrentFolder.h"

#include <QString>

#include <optional>
#include <vector>

namespace varnix {

class TCheckedFiles;

// The product key of the bot's own entry in the bot manifest.
inline const QString BotProductKey = QStringLiteral("Quorvatin(en)");
// What the window shows for that entry in place of its key.
inline const QString BotProductTitle = QStringLiteral("Vivodarevu Ded - Main files and English database");

// Writes the tabs inside the quoted attribute values of "<PNews" start tags
// as "&#9;", because the XML parser turns a literal tab in an attribute value
// into a blank and news texts use tabs as line breaks. Everything else is
// copied unchanged.
QString EscapeNewsTabs(const QString &raw);

// A child element of a bot product entry: the news element ("PNews"), a
// file entry (any name beginning with "FILE", letter case included), or
// another element, which only counts on the check's progress bar.
struct TBotChild {
    enum TKind { Other, News, File };
    TKind kind = Other;
    std::optional<QString> news; // the news element's `Value`
    TFileEntry file;

    // The news text; a news element without `Value` raises a format error.
    QString NewsText() const;
};

// A child element of the bot manifest's root, as a product entry: its
// element name, the `Value` of its first `PName` (if it has one) and its
// children in document order.
struct TBotProduct {
    QString element;
    bool hasName = false;
    std::optional<QString> key;
    std::vector<TBotChild> children;
};

struct TBotManifest {
    std::vector<TBotProduct> products;
};

// Reads the bot manifest's text, news tabs kept (EscapeNewsTabs). A text
// that is not well-formed XML raises TError (ParseManifest).
TBotManifest ReadBotManifest(const QString &text);

// The product entry whose first `PName` has the key as its `Value`. Entries
// are searched as PR0, PR1, ... (the first element of each name) and the
// search stops at the first missing number and at the first entry without
// `PName`. None when not found.
const TBotProduct *FindProductEntry(const TBotManifest &manifest, const QString &key);

// The local path of a file entry from its `SaveName`, with every "{AppDir}"
// deleted first; none when the path is refused, and the entry is then skipped.
std::optional<QString> BotFileLocalPath(const TFileEntry &fileEntry, const QString &folder = CurrentFolder());

// How the check treats a file entry, decided on its local path in this order:
// any path ending in "updater.exe" (in any letter case) is never listed; one
// ending in "quorvatin.exe" is the bot's main program file, judged by the
// supplement; every other file by its own hash.
enum class TBotCheckRole { Skipped, MainProgram, Ordinary };
TBotCheckRole BotCheckRole(const QString &localPath);

// The download's own test for the main program file: the exact file name
// "Quorvatin.exe", which is fetched from the supplement instead.
bool IsMainProgramFileName(const QString &fileName);

// An edition of the bot's main program file in the supplement.
struct TEdition {
    std::optional<QString> language;
    TFileEntry file;
};

// The supplement: the editions under its first `Quorvatin` element.
struct TSupplement {
    std::vector<TEdition> editions;
};

// Reads the supplement's text, news tabs kept. A text that is not
// well-formed XML raises TError.
TSupplement ReadSupplement(const QString &text);

// The supplement edition for a language id: the first whose `language`
// equals it. None when there is none, also when the supplement has no
// `Quorvatin` element.
const TFileEntry *FindSupplementEdition(const TSupplement &supplement, const QString &langId);

// The local path of an edition from its `save` ("{AppDir}" has no meaning
// here); none when the path is refused, and the edition counts as missing.
std::optional<QString> EditionLocalPath(const TFileEntry &edition);

// Whether the local copy of an edition must be fetched: its `hash` is not "0"
// and differs from the file's hash text (a missing file has "0"), which
// `files` reads or remembers.
bool EditionDiffers(const TFileEntry &edition, const QString &localPath, TCheckedFiles &files);
bool EditionDiffers(const TFileEntry &edition, const QString &localPath);

} // namespace varnix
