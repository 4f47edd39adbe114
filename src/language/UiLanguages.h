#pragma once
#include <QString>
#include <array>

namespace varnix {

// The current interface language: 0 English, 1 Portuguese (Brazil),
// 2 Spanish, 3 Chinese, 4 Korean.
extern int UiLanguageIndex;

inline constexpr int UiLanguageCount = 5;
extern const std::array<QString, UiLanguageCount> LanguageShortNames;
extern const std::array<QString, UiLanguageCount> LanguageDisplayNames;

// One of five texts (English, Portuguese, Spanish, Chinese, Korean) by the
// current language; English for 0 and for any index outside 1..4.
QString PickByLanguage(const QString &english, const QString &portuguese, const QString &spanish,
                       const QString &chinese, const QString &korean);

// The English interface text in the current language; a text that is not
// in the table comes back unchanged.
QString Localize(const QString &text);

} // namespace varnix
