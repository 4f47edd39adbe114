#pragma once
#include <QString>

namespace varnix {

// The user's choices kept in "Settings/language.ini". The file is opened
// anew for every read and write, so edits made meanwhile are respected.
struct TLanguagePreferences {
    int language = 0;        // Interface/Language, as read (not yet clamped)
    bool autoCheck = true;   // Updates/AutoCheck
    int maxDownloadRate = 0; // Downloads/MaxDownloadRate, bytes a second; 0: no limit
};

inline const QString LanguageKey = QStringLiteral("Interface/Language");
inline const QString AutoCheckKey = QStringLiteral("Updates/AutoCheck");
inline const QString MaxDownloadRateKey = QStringLiteral("Downloads/MaxDownloadRate");

QString PreferencesFile(const QString &programFolder);

// Never fails: whatever is missing or not an integer reads as its default.
TLanguagePreferences ReadLanguagePreferences(const QString &file);

// Writes one key at once; raises TError naming the file when it cannot.
void WritePreference(const QString &file, const QString &key, int value);

} // namespace varnix
