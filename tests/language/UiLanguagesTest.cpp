/*
 * Checks how interface texts are translated according to the global UiLanguageIndex. Nearly every
 * test goes through the fixture's helper, which sets the index and then calls Localize with the
 * English text as the key. The cases cover known keys, texts that are not keys, indexes outside 0
 * to 4, and the placeholders of the progress text.
 */
#include "language/UiLanguages.h"

#include <gtest/gtest.h>

using namespace varnix;

namespace {
// Sets the interface language for one test and restores English after it.
class UiLanguages : public ::testing::Test {
protected:
    // The index is a global that outlives the fixture, so without this reset the last language
    // used here would leak into later tests.
    void TearDown() override { UiLanguageIndex = 0; }
    static QString In(int index, const QString &text)
    {
        UiLanguageIndex = index;
        return Localize(text);
    }
};

const QString Check = QStringLiteral("Check");
const QString Downloading = QStringLiteral("Downloading: %d / %d files (up to %d at once)");
} // namespace

TEST_F(UiLanguages, LooksUpKeysInEveryLanguage)
{
    EXPECT_EQ(In(0, Check), QLatin1String("Check"));
    EXPECT_EQ(In(1, Check), QLatin1String("Verificar"));
    EXPECT_EQ(In(2, Check), QLatin1String("Comprobar"));
    EXPECT_EQ(In(3, Check), QStringLiteral("检查"));
    EXPECT_EQ(In(4, Check), QStringLiteral("확인"));
    EXPECT_EQ(In(1, QStringLiteral("Show")), QLatin1String("Mostrar"));
    EXPECT_EQ(In(2, QStringLiteral("Show")), QLatin1String("Mostrar"));
    // One ellipsis character in Chinese, three full stops in Korean.
    EXPECT_EQ(In(3, QStringLiteral("Waiting for data...")), QStringLiteral("等待数据\u2026"));
    EXPECT_EQ(In(4, QStringLiteral("Waiting for data...")), QStringLiteral("데이터 대기 중..."));
}

TEST_F(UiLanguages, TextsThatAreNotKeysComeBackUnchanged)
{
    // The range runs one step past the languages on both sides, so unknown texts are also tried
    // with the indexes -1 and 5.
    for (int index = -1; index <= 5; ++index) {
        for (const QString &text :
             {QStringLiteral("check"), QStringLiteral("Check "), QStringLiteral("Discord"), QString(),
              QStringLiteral("Status: downloading files...")}) {
            EXPECT_EQ(In(index, text), text) << index << ' ' << text.toStdString();
        }
    }
}

TEST_F(UiLanguages, IndexOutsideTheLanguagesMeansEnglish)
{
    for (const int index : {-1, 5, 1000}) {
        EXPECT_EQ(In(index, Check), Check) << index;
        // PickByLanguage is given no index: it works with the one that the In call just above left
        // in UiLanguageIndex.
        EXPECT_EQ(PickByLanguage(QStringLiteral("en"), QStringLiteral("pt"), QStringLiteral("es"),
                                 QStringLiteral("zh"), QStringLiteral("ko")),
                  QLatin1String("en"))
            << index;
    }
}

TEST_F(UiLanguages, ProgressTextKeepsThreeNumberPlaceholders)
{
    for (int index = 0; index < UiLanguageCount; ++index) {
        const QString text = In(index, Downloading);
        EXPECT_EQ(text.count(QLatin1String("%d")), 3) << index;
        // Three percent signs in all, together with three "%d", leave no room for a stray or
        // different placeholder in a translation.
        EXPECT_EQ(text.count(u'%'), 3) << index;
        // English is exempt because its text is the key itself; the other languages must differ,
        // which catches a missing translation.
        EXPECT_TRUE(index == 0 || text != Downloading) << index;
    }
}

TEST_F(UiLanguages, NamesOfTheLanguages)
{
    EXPECT_EQ(LanguageShortNames[1], QLatin1String("BR"));
    EXPECT_EQ(LanguageShortNames[3], QStringLiteral("中文"));
    EXPECT_EQ(LanguageDisplayNames[1], QStringLiteral("Português (Brasil)"));
    EXPECT_EQ(LanguageDisplayNames[4], QStringLiteral("한국어"));
}
