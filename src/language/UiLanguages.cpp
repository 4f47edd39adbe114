/*
 * Chooses interface texts by UiLanguageIndex, the state shared by all lookups: Localize finds the
 * table row of an English text and PickByLanguage takes the column for the index. The index is
 * read at each call, so a change affects later calls only, not texts already returned.
 */
#include "UiLanguages.h"

namespace varnix {

int UiLanguageIndex = 0;

const std::array<QString, UiLanguageCount> LanguageShortNames = {QStringLiteral("EN"), QStringLiteral("BR"),
                                                                 QStringLiteral("ES"), QStringLiteral("中文"),
                                                                 QStringLiteral("한국어")};
const std::array<QString, UiLanguageCount> LanguageDisplayNames = {
    QStringLiteral("English"), QStringLiteral("Português (Brasil)"), QStringLiteral("Español (ES)"),
    QStringLiteral("中文"), QStringLiteral("한국어")};

namespace {
// The field order must match the columns of UiLanguageTable.inc, as the rows are filled by
// position.
struct TTextRow {
    const char16_t *english;
    const char16_t *portuguese;
    const char16_t *spanish;
    const char16_t *chinese;
    const char16_t *korean;
};

constexpr TTextRow TextTable[] = {
#include "UiLanguageTable.inc"
};
} // namespace

QString PickByLanguage(const QString &english, const QString &portuguese, const QString &spanish,
                       const QString &chinese, const QString &korean)
{
    switch (UiLanguageIndex) {
    case 1: return portuguese;
    case 2: return spanish;
    case 3: return chinese;
    case 4: return korean;
    default: return english;
    }
}

QString Localize(const QString &text)
{
    // The match is exact, letter case and blanks included, and the first of two equal rows wins.
    for (const TTextRow &row : TextTable) {
        if (text == QStringView(row.english))
            return PickByLanguage(QString::fromUtf16(row.english), QString::fromUtf16(row.portuguese),
                                  QString::fromUtf16(row.spanish), QString::fromUtf16(row.chinese),
                                  QString::fromUtf16(row.korean));
    }
    return text;
}

} // namespace varnix
