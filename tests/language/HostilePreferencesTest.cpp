// The preferences file as the user's disk may hold it: broken, empty, huge
// or unwritable. Reading never stops the window; a choice that cannot be
// written is reported and the file is left as it was.
#include "app/frmMain.h"
#include "language/LanguagePreferences.h"
#include "language/UiLanguages.h"
#include "support/HostileFiles.h"
#include "support/TestServices.h"
#include "ui_frmMain.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace varnix;

namespace {
const QString NoServer = QStringLiteral("127.0.0.1:9");
const QString PreferencesPath = QStringLiteral("Settings/language.ini");

// The language index is a global that outlives the window, so it is set back after each test;
// otherwise the next one would start in the language chosen here.
class HostilePreferences : public ::testing::Test {
protected:
    void TearDown() override { UiLanguageIndex = 0; }

    std::unique_ptr<TmainForm> Start() { return std::make_unique<TmainForm>(program.Services(NoServer, NoServer)); }
    // Picks a language from the button's menu, as the user does.
    void ChooseLanguage(TmainForm &form, int index)
    {
        // The menu is looked up after the click that opens it, then hidden, and its entry is
        // triggered directly. Entries stand in the order of the language indexes. A failed ASSERT
        // leaves this helper only, not the test that called it.
        QTest::mouseClick(form.ui->btnLanguage, Qt::LeftButton);
        auto *menu = form.findChild<QMenu *>(QStringLiteral("FLanguageMenu"));
        ASSERT_NE(menu, nullptr);
        menu->hide();
        menu->actions().at(index)->trigger();
    }

    test::TestProgram program;
};
} // namespace

TEST_F(HostilePreferences, WhatCanBeReadIsUsedAndAChoiceIsWrittenOverIt)
{
    struct Case {
        const char *name;
        QByteArray content;
        int language;
        bool autoCheck;
    };
    // About 50 MB of comments and keys this program does not know.
    QByteArray huge = "[Interface]\nLanguage=2\n[Other]\n";
    // Each round adds about 2010 bytes, so some 26,000 rounds reach the size. The number k makes
    // each key a different one.
    for (int k = 0; huge.size() < 50 * 1024 * 1024; ++k)
        huge += "; " + QByteArray(1000, 'c') + "\nKey" + QByteArray::number(k) + '=' + QByteArray(1000, 'v') + '\n';
    // The binary content starts with a zero byte and so needs its length given: taken as a C
    // string it would be empty. In the broken one, a section line without its closing bracket
    // still counts.
    const Case cases[] = {
        {"broken", QByteArray("[Interface\nLanguage=3\n\0\xff=\n[Updates]AutoCheck=0", 44), 3, true},
        {"binary", QByteArray("\0\xff\xfe[Interface]\x01\nLanguage=3", 26), 0, true},
        {"empty", "", 0, true},
        {"huge", huge, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the recorded boxes and the global index, so both are cleared before the
        // next window starts.
        program.boxes.shown.clear();
        UiLanguageIndex = 0;
        program.WriteFile(PreferencesPath, c.content);

        const auto form = Start();
        EXPECT_EQ(UiLanguageIndex, c.language);
        EXPECT_EQ(form->miAutoCheck->isChecked(), c.autoCheck);
        // No case starts with language 4, so a 4 read back below can only come from this choice.
        ChooseLanguage(*form, 4);

        EXPECT_TRUE(program.boxes.shown.empty()) << program.boxes.shown.front().text.toStdString();
        EXPECT_EQ(ReadLanguagePreferences(program.PathOf(PreferencesPath)).language, 4);
    }
}

TEST_F(HostilePreferences, AnUnwritableFileIsReadAndAChoiceIsReported)
{
    const QByteArray content = "[Interface]\nLanguage=2\n";
    program.WriteFile(PreferencesPath, content);
    // Made after the content is written, and kept to the end of the test so that the file is still
    // unwritable when the choice is made.
    const test::Unwritable readOnly(program.PathOf(PreferencesPath));
    if (!readOnly.Held())
        GTEST_SKIP() << "this file system cannot make a file unwritable";
    const auto form = Start();
    EXPECT_EQ(UiLanguageIndex, 2);
    ChooseLanguage(*form, 4);

    // Stops the test here if no box was shown, since the next line reads the first one.
    ASSERT_EQ(program.boxes.shown.size(), 1u);
    EXPECT_EQ(program.boxes.shown[0].text,
              QStringLiteral("Cannot write the preferences file %1: the file is read-only.")
                  .arg(QDir::toNativeSeparators(program.PathOf(PreferencesPath))));
    EXPECT_EQ(program.ReadFile(PreferencesPath), content);
    EXPECT_EQ(UiLanguageIndex, 4) << "the choice holds for this run";
}
