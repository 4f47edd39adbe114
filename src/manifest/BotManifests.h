#pragma once
#include "manifest/Utils.h"
#include "platform/CurrentFolder.h"

#include <QString>

#include <optional>
#include <pugixml.hpp>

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

// The product entry whose first `PName` has the key as its `Value`. Entries
// are searched as PR0, PR1, ... and the search stops at the first missing
// number and at the first entry without `PName`. A null node when not found.
pugi::xml_node FindProductEntry(const pugi::xml_document &manifest, const QString &key);

// Children of a product entry: the news element and the file entries (any
// name beginning with "FILE", letter case included).
bool IsNewsElement(pugi::xml_node child);
bool IsFileEntry(pugi::xml_node child);

// The local path of a file entry from its `SaveName`, with every "{AppDir}"
// deleted first; none when the path is refused, and the entry is then skipped.
std::optional<QString> BotFileLocalPath(pugi::xml_node fileEntry, const QString &folder = CurrentFolder());

// How the check treats a file entry, decided on its local path in this order:
// any path ending in "updater.exe" (in any letter case) is never listed; one
// ending in "quorvatin.exe" is the bot's main program file, judged by the
// supplement; every other file by its own hash.
enum class TBotCheckRole { Skipped, MainProgram, Ordinary };
TBotCheckRole BotCheckRole(const QString &localPath);

// The download's own test for the main program file: the exact file name
// "Quorvatin.exe", which is fetched from the supplement instead.
bool IsMainProgramFileName(const QString &fileName);

// The supplement edition for a language id: the first child of the first
// `Quorvatin` element whose `language` equals it. A null node when there is
// none, also when the supplement has no `Quorvatin` element.
pugi::xml_node FindSupplementEdition(const pugi::xml_document &supplement, const QString &langId);

// The local path of an edition from its `save` ("{AppDir}" has no meaning
// here); none when the path is refused, and the edition counts as missing.
std::optional<QString> EditionLocalPath(pugi::xml_node edition);

// Whether the local copy of an edition must be fetched: its `hash` is not "0"
// and differs from the file's hash text (a missing file has "0"), which
// `files` reads or remembers.
bool EditionDiffers(pugi::xml_node edition, const QString &localPath, TCheckedFiles &files);
bool EditionDiffers(pugi::xml_node edition, const QString &localPath);

} // namespace varnix
