/*
 * Builds the main window and three link windows once per interface language and checks that their
 * texts fit the space they have. The language goes in through a settings file written before the
 * main form exists, and comes back through the global UiLanguageIndex. Push buttons are compared
 * by size hint, the status label by the font it picks for itself, and the product selector by its
 * text width.
 */
#include "language/UiLanguages.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/StatusLabel.h"
#include "window/frmMain.h"
#include "window/links/frmBotKeys.h"
#include "window/links/frmContacts.h"
#include "window/links/frmResources.h"

#include "support/ClosedPort.h"
#include <QPushButton>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;

namespace {

const QString NoServer = ClosedHost();

// The table's texts that the status line shows; the download count is
// filled with the widest numbers it can hold.
const QStringList StatusTexts = {
    QStringLiteral("Status: select product / script"),
    QStringLiteral("Status: updating list of products"),
    QStringLiteral("Status: error while checking for updates"),
    QStringLiteral("Status: checking files"),
    QStringLiteral("Status: update is available"),
    QStringLiteral("Status: update is not required"),
    QStringLiteral("Status: downloading files.."),
    QStringLiteral("Download complete"),
    QStringLiteral("Some downloads failed. Failed files remain selected."),
    QStringLiteral("Downloading: %d / %d files (up to %d at once)"),
};

QString StatusLine(const QString &key)
{
    // A key without %d passes through unchanged, because indexOf gives -1 and replace ignores that
    // position. The download line becomes, in its untranslated form, "Downloading: 9999 / 9999
    // files (up to 30 at once)".
    QString text = Localize(key);
    for (const char *number : {"9999", "9999", "30"})
        text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::fromLatin1(number));
    return text;
}

} // namespace

TEST(TextFit, EveryControlTextFitsInEveryLanguage)
{
    for (int language = 0; language < UiLanguageCount; ++language) {
        // Locals are destroyed in reverse order, so the link windows go before the form whose
        // address they hold, and the form before the program that supplied its services.
        test::TestProgram program;
        program.WriteFile(QStringLiteral("Settings/language.ini"),
                          QStringLiteral("[Interface]\nLanguage=%1\n").arg(language).toUtf8());
        TmainForm form(program.Services(NoServer, NoServer));
        // Stops here on a mismatch, since later checks would measure another language's texts.
        ASSERT_EQ(UiLanguageIndex, language);
        TResourcesForm resources(&form, QStringLiteral("en"), program.urls);
        TContactsForm contacts(&form, QStringLiteral("en"), program.urls);
        TBotKeysForm botKeys(&form, QStringLiteral("en"), program.urls);

        for (const QWidget *window : {static_cast<QWidget *>(&form), static_cast<QWidget *>(&resources),
                                      static_cast<QWidget *>(&contacts), static_cast<QWidget *>(&botKeys)})
            for (const QPushButton *button : window->findChildren<QPushButton *>()) {
                const QSize needed = button->sizeHint();
                EXPECT_LE(needed.width(), button->width()) << language << ' ' << button->text().toStdString();
                EXPECT_LE(needed.height(), button->height())
                    << language << ' ' << button->text().toStdString();
            }

        TStatusLabel *status = Controls(form).lblStatus;
        for (const QString &key : StatusTexts) {
            status->setText(StatusLine(key));
            const QFont fitting = status->FittingFont();
            EXPECT_LE(QFontMetrics(fitting).horizontalAdvance(status->text()), status->contentsRect().width())
                << language << ' ' << status->text().toStdString();
            // pixelSize() is -1 for a font set in points, so QFontInfo supplies the resolved size.
            // The floor of 8 keeps the label from passing the width check by shrinking without
            // limit.
            EXPECT_GE(fitting.pixelSize() > 0 ? fitting.pixelSize() : QFontInfo(fitting).pixelSize(), 8)
                << language << ' ' << status->text().toStdString();
        }

        auto *selector = Controls(form).cbSelectProduct;
        selector->addItem(Localize(QStringLiteral("Select product / script")), -1);
        // The prompt was just appended, so it is the last item; two pixels must remain spare
        // beside it.
        EXPECT_LE(
            QFontMetrics(selector->font()).horizontalAdvance(selector->itemText(selector->count() - 1)) + 2,
            selector->SelectionFieldRect().width())
            << language;
    }
    // The index outlives this test, so later tests in the process start from the first language
    // again.
    UiLanguageIndex = 0;
}
