/*
 * Starts the main window on different preferences files and checks which language it takes, what a
 * choice from the menu changes on screen and what is written back. A test prepares the file,
 * starts the window, which reads it, then picks a menu entry and compares controls, message boxes
 * and the file. The current language is a global index shared by the tests, so the fixture sets it
 * back to 0 after each one.
 */
#include "language/UiLanguages.h"
#include "support/HostileFiles.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"
#include "window/language/LanguageFlags.h"

#include "support/ClosedPort.h"
#include <QDir>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;

namespace {
// Given to the window for both of its servers, so that the check at start-up fails in a known way
// and depends on no network.
const QString NoServer = ClosedHost();
const QString PreferencesFile = QStringLiteral("Settings/language.ini");

class LanguageChoiceTest : public ::testing::Test {
protected:
    void TearDown() override { UiLanguageIndex = 0; }

    // A null array means "write nothing", while an empty one that is not null writes an empty
    // file. Tests pass null to start without a file, or to keep one they have already put there.
    std::unique_ptr<TmainForm> StartWith(const QByteArray &preferences)
    {
        if (!preferences.isNull())
            program.WriteFile(PreferencesFile, preferences);
        return std::make_unique<TmainForm>(program.Services(NoServer, NoServer));
    }
    // Clicks the button as the user does and hides the menu again before returning it; its entries
    // can still be triggered while it is hidden. Returns null when the window has no such menu.
    QMenu *OpenLanguageMenu(TmainForm &form)
    {
        QTest::mouseClick(Controls(form).btnLanguage, Qt::LeftButton);
        auto *menu = form.findChild<QMenu *>(QStringLiteral("FLanguageMenu"));
        if (menu)
            menu->hide();
        return menu;
    }
    // Takes the key with its section in front: Interface/Language is the Language line below
    // [Interface]. A missing key gives an invalid value, which reads as 0 when taken as a number.
    QVariant Written(const QString &key) const
    {
        return QSettings(program.PathOf(PreferencesFile), QSettings::IniFormat).value(key);
    }

    test::TestProgram program;
};

// Images are equal only when size and format agree, so the icon is taken at the flag's size and
// converted before it is compared with a drawn flag.
QImage ButtonFlag(const TmainForm &form)
{
    return Controls(form)
        .btnLanguage->icon()
        .pixmap(QSize(FlagWidth, FlagHeight))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
} // namespace

TEST_F(LanguageChoiceTest, PreferencesFileReadsAsItsTableSays)
{
    struct Case {
        const char *content; // null: no file at all
        int language;
        bool autoCheck;
    };
    // There are five languages, 0 to 4, so 7 and -1 fall back to 0, as does text that is no
    // number. For AutoCheck, 0 turns the check off, while 2 and "yes" leave it on.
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
        // Removes what the row before wrote, so that a row without content really starts without a
        // file, wherever it stands in the table.
        QFile::remove(program.PathOf(PreferencesFile));
        UiLanguageIndex = 0;
        const auto form = StartWith(row.content ? QByteArray(row.content) : QByteArray());
        const QString label = QString::fromLatin1(row.content ? row.content : "(missing)");
        EXPECT_EQ(UiLanguageIndex, row.language) << label.toStdString();
        EXPECT_EQ(form->Tray().miAutoCheck->isChecked(), row.autoCheck) << label.toStdString();
        // Starting the window neither creates a missing file nor removes one it could not make
        // sense of.
        EXPECT_EQ(QFile::exists(program.PathOf(PreferencesFile)), row.content != nullptr)
            << label.toStdString();
    }
}

TEST_F(LanguageChoiceTest, KoreanStartShowsKoreanFlagHintAndTexts)
{
    const auto form = StartWith("[Interface]\nLanguage=4\n");
    std::vector<QImage> flags;
    // The flags are drawn in the order of the language indexes, so the Korean one is at 4, the
    // number in the preferences.
    DrawLanguageFlags(flags);
    EXPECT_EQ(ButtonFlag(*form), flags[4]);
    EXPECT_EQ(Controls(*form).btnLanguage->toolTip(), QStringLiteral("한국어"));
    // The button shows the flag alone; the language's name is in the hint.
    EXPECT_TRUE(Controls(*form).btnLanguage->text().isEmpty());
    EXPECT_EQ(Controls(*form).btnCheck->text(), QStringLiteral("확인"));
    // No server answers, so the start-up check leaves its error in the
    // status line, in the interface language too.
    EXPECT_TRUE(Controls(*form).lblStatus->text().startsWith(QStringLiteral("상태: 업데이트 확인 오류 (")))
        << Controls(*form).lblStatus->text().toStdString();
}

TEST_F(LanguageChoiceTest, SwitchToSpanishChangesTextsAtOnceAndKeepsTheContent)
{
    const auto form = StartWith(QByteArray());
    QComboBox *selector = Controls(*form).cbSelectProduct;
    // Replaces whatever the window put in the list, so that the test knows each entry: the prompt
    // with -1 as its data and one product with 0.
    selector->clear();
    selector->addItem(QStringLiteral("Select product / script"), -1);
    selector->addItem(QStringLiteral("Check"), 0); // a product name that happens to be a key
    Controls(*form).memFiles->addItem(QStringLiteral("zoz.exe"));
    Controls(*form).memInfo->setPlainText(QStringLiteral("news"));
    // A text that is none of the window's own, to show below that the switch sets the status line
    // anew instead of translating what stands there.
    Controls(*form).lblStatus->setText(QStringLiteral("something else"));

    QMenu *menu = OpenLanguageMenu(*form);
    ASSERT_NE(menu, nullptr);
    menu->actions().at(2)->trigger();

    EXPECT_EQ(Controls(*form).btnCheck->text(), QStringLiteral("Comprobar"));
    EXPECT_EQ(form->Tray().miClose->text(), QStringLiteral("Cerrar"));
    EXPECT_EQ(Controls(*form).lblStatus->text(), QStringLiteral("Estado: selecciona producto / script"));
    EXPECT_EQ(selector->itemText(0), QStringLiteral("Selecciona producto / script"));
    // The button's "Check" became "Comprobar" above, but the same word as a product name must
    // stay: products are content and not interface text.
    EXPECT_EQ(selector->itemText(1), QStringLiteral("Check"));
    EXPECT_EQ(Controls(*form).memFiles->item(0)->text(), QStringLiteral("zoz.exe"));
    EXPECT_EQ(Controls(*form).memInfo->toPlainText(), QStringLiteral("news"));
    EXPECT_EQ(Controls(*form).btnLanguage->toolTip(), QStringLiteral("ES"));
    EXPECT_EQ(Written(QStringLiteral("Interface/Language")).toInt(), 2);
}

TEST_F(LanguageChoiceTest, MenuIsBuiltOnceAndMarksTheCurrentLanguage)
{
    // Starts with 3 and then chooses 1, so that the mark has to move on a menu that already
    // exists.
    const auto form = StartWith("[Interface]\nLanguage=3\n");
    QMenu *menu = OpenLanguageMenu(*form);
    ASSERT_NE(menu, nullptr);
    menu->actions().at(1)->trigger();
    // The same pointer comes back, so opening the menu a second time does not build another one.
    // The search at the end confirms that the window holds a single menu of that name.
    EXPECT_EQ(OpenLanguageMenu(*form), menu);
    ASSERT_EQ(menu->actions().size(), 5);
    for (int index = 0; index < 5; ++index) {
        const QAction *item = menu->actions().at(index);
        EXPECT_EQ(item->text(), LanguageDisplayNames[static_cast<size_t>(index)]);
        // True for one entry alone: 1 must be marked, and 3, the language at the start, no longer.
        EXPECT_EQ(item->isChecked(), index == 1) << index;
    }
    EXPECT_EQ(form->findChildren<QMenu *>(QStringLiteral("FLanguageMenu")).size(), 1);
}

TEST_F(LanguageChoiceTest, UnwritablePreferencesRaiseAnErrorNamingTheFileWhileTheChoiceHolds)
{
    const auto form = StartWith(QByteArray());
    // Done after the window has started, so that the start finds no file and only the writing
    // meets the folder.
    ASSERT_TRUE(QDir(program.Folder()).mkpath(PreferencesFile)); // a folder where the file should be
    OpenLanguageMenu(*form)->actions().at(4)->trigger();
    ASSERT_EQ(program.boxes.shown.size(), 1u);
    EXPECT_TRUE(program.boxes.shown[0].text.contains(QStringLiteral("language.ini")))
        << program.boxes.shown[0].text.toStdString();
    // The failed write does not take the choice back: the index and the texts have changed, though
    // nothing was stored.
    EXPECT_EQ(UiLanguageIndex, 4);
    EXPECT_EQ(Controls(*form).btnCheck->text(), QStringLiteral("확인"));
}

// A broken, binary, empty or huge preferences file: what can be read is
// used, and a choice is written over it without a complaint.
TEST_F(LanguageChoiceTest, WhatCanBeReadIsUsedAndAChoiceIsWrittenOverIt)
{
    struct Case {
        const char *name;
        QByteArray content;
        int language;
    };
    // About 50 MB of comments and keys this program does not know.
    QByteArray huge = "[Interface]\nLanguage=2\n[Other]\n";
    // Grows by about 2010 bytes a round. The language stands at the very top, so the case shows
    // that the bulk after it does not hide it.
    for (int k = 0; huge.size() < 50 * 1024 * 1024; ++k)
        huge += "; " + QByteArray(1000, 'c') + "\nKey" + QByteArray::number(k) + '=' + QByteArray(1000, 'v') +
                '\n';
    // The lengths are given because the contents hold zero bytes, at which a C string would end.
    // In the binary case the stray bytes around the section line keep its Language=3 from
    // counting, so the language is 0.
    const Case cases[] = {
        {"broken", QByteArray("[Interface\nLanguage=3\n\0\xff=\n[Updates]AutoCheck=0", 44), 3},
        {"binary", QByteArray("\0\xff\xfe[Interface]\x01\nLanguage=3", 26), 0},
        {"empty", "", 0},
        {"huge", huge, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        program.boxes.shown.clear();
        UiLanguageIndex = 0;
        // The empty case is not a null array, so it does write a file, over the one in which the
        // case before stored language 4.
        const auto form = StartWith(c.content);
        EXPECT_EQ(UiLanguageIndex, c.language);
        OpenLanguageMenu(*form)->actions().at(4)->trigger();

        EXPECT_TRUE(program.boxes.shown.empty()) << program.boxes.shown.front().text.toStdString();
        // The cases start with 3, 0, 0 and 2, so a stored 4 can only come from the choice just
        // made.
        EXPECT_EQ(Written(QStringLiteral("Interface/Language")).toInt(), 4);
    }
}

// An unwritable one is read; a choice is reported and the file left as it was.
TEST_F(LanguageChoiceTest, AnUnwritableFileIsReadAndAChoiceIsReported)
{
    const QByteArray content = "[Interface]\nLanguage=2\n";
    program.WriteFile(PreferencesFile, content);
    const test::Unwritable readOnly(program.PathOf(PreferencesFile));
    if (!readOnly.Held())
        GTEST_SKIP() << "this file system cannot make a file unwritable";
    // Null, so that StartWith does not try to write the file that has just been made unwritable.
    const auto form = StartWith(QByteArray());
    EXPECT_EQ(UiLanguageIndex, 2);
    OpenLanguageMenu(*form)->actions().at(4)->trigger();

    ASSERT_EQ(program.boxes.shown.size(), 1u);
    EXPECT_EQ(program.boxes.shown[0].text,
              QStringLiteral("Cannot write the preferences file %1: the file is read-only.")
                  .arg(QDir::toNativeSeparators(program.PathOf(PreferencesFile))));
    // Compares the bytes and not just the language, so that a partly written file would be noticed
    // too.
    EXPECT_EQ(program.ReadFile(PreferencesFile), content);
    EXPECT_EQ(UiLanguageIndex, 4) << "the choice holds for this run";
}
