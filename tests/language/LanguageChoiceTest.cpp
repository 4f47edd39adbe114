#include "app/frmMain.h"
#include "language/LanguageFlags.h"
#include "language/UiLanguages.h"
#include "support/TestServices.h"
#include "ui_frmMain.h"

#include <QDir>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
const QString NoServer = QStringLiteral("127.0.0.1:9");
const QString PreferencesFile = QStringLiteral("Settings/language.ini");

class LanguageChoiceTest : public ::testing::Test {
protected:
    void TearDown() override { UiLanguageIndex = 0; }

    std::unique_ptr<TmainForm> StartWith(const QByteArray &preferences)
    {
        if (!preferences.isNull())
            program.WriteFile(PreferencesFile, preferences);
        return std::make_unique<TmainForm>(program.Services(NoServer, NoServer));
    }
    QMenu *OpenLanguageMenu(TmainForm &form)
    {
        QTest::mouseClick(form.ui->btnLanguage, Qt::LeftButton);
        auto *menu = form.findChild<QMenu *>(QStringLiteral("FLanguageMenu"));
        if (menu)
            menu->hide();
        return menu;
    }
    QVariant Written(const QString &key) const
    {
        return QSettings(program.PathOf(PreferencesFile), QSettings::IniFormat).value(key);
    }

    test::TestProgram program;
};

QImage ButtonFlag(const TmainForm &form)
{
    return form.ui->btnLanguage->icon().pixmap(QSize(FlagWidth, FlagHeight)).toImage().convertToFormat(
        QImage::Format_RGB32);
}
} // namespace

TEST_F(LanguageChoiceTest, PreferencesFileReadsAsItsTableSays)
{
    struct Case {
        const char *content; // null: no file at all
        int language;
        bool autoCheck;
    };
    const Case cases[] = {
        {nullptr, 0, true},
        {"[Interface]\nLanguage=7\n", 0, true},
        {"[Interface]\nLanguage=-1\n", 0, true},
        {"[Interface]\nLanguage=abc\n", 0, true},
        {"[Interface]\nLanguage=2\n[Updates]\nAutoCheck=0\n", 2, false},
        {"[Updates]\nAutoCheck=2\n", 0, true},
        {"[Updates]\nAutoCheck=yes\n", 0, true},
    };
    for (const Case &row : cases) {
        QFile::remove(program.PathOf(PreferencesFile));
        UiLanguageIndex = 0;
        const auto form = StartWith(row.content ? QByteArray(row.content) : QByteArray());
        const QString label = QString::fromLatin1(row.content ? row.content : "(missing)");
        EXPECT_EQ(UiLanguageIndex, row.language) << label.toStdString();
        EXPECT_EQ(form->miAutoCheck->isChecked(), row.autoCheck) << label.toStdString();
        EXPECT_EQ(QFile::exists(program.PathOf(PreferencesFile)), row.content != nullptr) << label.toStdString();
    }
}

TEST_F(LanguageChoiceTest, KoreanStartShowsKoreanFlagHintAndTexts)
{
    const auto form = StartWith("[Interface]\nLanguage=4\n");
    std::vector<QImage> flags;
    DrawLanguageFlags(flags);
    EXPECT_EQ(ButtonFlag(*form), flags[4]);
    EXPECT_EQ(form->ui->btnLanguage->toolTip(), QStringLiteral("한국어"));
    EXPECT_TRUE(form->ui->btnLanguage->text().isEmpty());
    EXPECT_EQ(form->ui->btnCheck->text(), QStringLiteral("확인"));
    // No server answers, so the start-up check leaves its error in the
    // status line, in the interface language too.
    EXPECT_TRUE(form->ui->lblStatus->text().startsWith(QStringLiteral("상태: 업데이트 확인 오류 (")))
        << form->ui->lblStatus->text().toStdString();
}

TEST_F(LanguageChoiceTest, SwitchToSpanishChangesTextsAtOnceAndKeepsTheContent)
{
    const auto form = StartWith(QByteArray());
    QComboBox *selector = form->ui->cbSelectProduct;
    selector->clear();
    selector->addItem(QStringLiteral("Select product / script"), -1);
    selector->addItem(QStringLiteral("Check"), 0); // a product name that happens to be a key
    form->ui->memFiles->addItem(QStringLiteral("zoz.exe"));
    form->ui->memInfo->setPlainText(QStringLiteral("news"));
    form->ui->lblStatus->setText(QStringLiteral("something else"));

    QMenu *menu = OpenLanguageMenu(*form);
    ASSERT_NE(menu, nullptr);
    menu->actions().at(2)->trigger();

    EXPECT_EQ(form->ui->btnCheck->text(), QStringLiteral("Comprobar"));
    EXPECT_EQ(form->miClose->text(), QStringLiteral("Cerrar"));
    EXPECT_EQ(form->ui->lblStatus->text(), QStringLiteral("Estado: selecciona producto / script"));
    EXPECT_EQ(selector->itemText(0), QStringLiteral("Selecciona producto / script"));
    EXPECT_EQ(selector->itemText(1), QStringLiteral("Check"));
    EXPECT_EQ(form->ui->memFiles->item(0)->text(), QStringLiteral("zoz.exe"));
    EXPECT_EQ(form->ui->memInfo->toPlainText(), QStringLiteral("news"));
    EXPECT_EQ(form->ui->btnLanguage->toolTip(), QStringLiteral("ES"));
    EXPECT_EQ(Written(QStringLiteral("Interface/Language")).toInt(), 2);
}

TEST_F(LanguageChoiceTest, MenuIsBuiltOnceAndMarksTheCurrentLanguage)
{
    const auto form = StartWith("[Interface]\nLanguage=3\n");
    QMenu *menu = OpenLanguageMenu(*form);
    ASSERT_NE(menu, nullptr);
    menu->actions().at(1)->trigger();
    EXPECT_EQ(OpenLanguageMenu(*form), menu);
    ASSERT_EQ(menu->actions().size(), 5);
    for (int index = 0; index < 5; ++index) {
        const QAction *item = menu->actions().at(index);
        EXPECT_EQ(item->text(), LanguageDisplayNames[static_cast<size_t>(index)]);
        EXPECT_EQ(item->isChecked(), index == 1) << index;
    }
    EXPECT_EQ(form->findChildren<QMenu *>(QStringLiteral("FLanguageMenu")).size(), 1);
}

TEST_F(LanguageChoiceTest, UnwritablePreferencesRaiseAnErrorNamingTheFileWhileTheChoiceHolds)
{
    const auto form = StartWith(QByteArray());
    ASSERT_TRUE(QDir(program.Folder()).mkpath(PreferencesFile)); // a folder where the file should be
    OpenLanguageMenu(*form)->actions().at(4)->trigger();
    ASSERT_EQ(program.boxes.shown.size(), 1u);
    EXPECT_TRUE(program.boxes.shown[0].text.contains(QStringLiteral("language.ini")))
        << program.boxes.shown[0].text.toStdString();
    EXPECT_EQ(UiLanguageIndex, 4);
    EXPECT_EQ(form->ui->btnCheck->text(), QStringLiteral("확인"));
}
