/*
 * Checks the three link windows on their own and then as the main window opens them, along with
 * the main window's news link. A RecordingUrlOpener stands in for the browser: clicks add
 * addresses to its `opened` list, which the tests clear before a click whose result must stand
 * alone. Buttons are found by object name, Button1 upwards, so the helpers depend on gapless
 * numbering in the forms. The interface language is a global index, which a guard puts back so
 * that one test does not change the texts of the next.
 */
#include "language/UiLanguages.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "ui_frmBotKeys.h"
#include "ui_frmContacts.h"
#include "ui_frmResources.h"
#include "window/frmMain.h"
#include "window/links/LinkAddresses.h"
#include "window/links/frmBotKeys.h"
#include "window/links/frmContacts.h"
#include "window/links/frmResources.h"

#include "support/ClosedPort.h"
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;

namespace {

// Given as both arguments of Services for each main window built here, so these tests do not
// depend on a real server.
const QString NoServer = ClosedHost();

// Sets the interface language for one test and puts English back after.
struct InterfaceLanguage {
    // The destructor writes 0 rather than the former index, so guards must not be nested: the
    // inner one would end the outer one's language as well.
    explicit InterfaceLanguage(int index) { UiLanguageIndex = index; }
    ~InterfaceLanguage() { UiLanguageIndex = 0; }
};

// The title comes first and the buttons follow in number order, so first() is the title and last()
// the highest numbered button. The const reference lets callers pass a temporary window.
QStringList TextsOf(const QDialog &window)
{
    QStringList texts{window.windowTitle()};
    // The search ends at the first missing number: with Button1 and Button3 alone, just Button1
    // would be read.
    for (int number = 1;
         auto *button = window.findChild<QPushButton *>(QStringLiteral("Button%1").arg(number)); ++number)
        texts << button->text();
    return texts;
}

// Clears the shared recorder first, so the returned copy holds the addresses of this window alone,
// in button order. The copy stays valid when the next call clears the recorder again.
QStringList AddressesOpenedByEachButton(QDialog &window, test::RecordingUrlOpener &urls)
{
    urls.opened.clear();
    for (int number = 1;
         auto *button = window.findChild<QPushButton *>(QStringLiteral("Button%1").arg(number)); ++number)
        QTest::mouseClick(button, Qt::LeftButton);
    return urls.opened;
}

} // namespace

TEST(LinkWindows, StandAtTheirSizesWithTheirButtons)
{
    test::RecordingUrlOpener urls;
    TResourcesForm resources(nullptr, QStringLiteral("en"), urls);
    TContactsForm contacts(nullptr, QStringLiteral("en"), urls);
    TBotKeysForm botKeys(nullptr, QStringLiteral("en"), urls);
    struct Layout {
        QDialog *window;
        QSize size;
        QList<QRect> buttons;
    };
    // Rectangles are x, y, width and height within the window. The resources buttons stand 28
    // pixels apart, the others 31; the last resources button ends at 64 + 25 = 89 of a height of
    // 97.
    const Layout layouts[] = {
        {&resources, {219, 97}, {{2, 8, 207, 25}, {2, 36, 207, 25}, {2, 64, 207, 25}}},
        {&contacts, {228, 102}, {{7, 8, 207, 25}, {7, 39, 207, 25}, {7, 70, 207, 25}}},
        {&botKeys,
         {303, 167},
         {{8, 8, 279, 25}, {8, 39, 279, 25}, {8, 70, 279, 25}, {8, 101, 279, 25}, {8, 132, 279, 25}}},
    };
    for (const Layout &layout : layouts) {
        const std::string name = layout.window->objectName().toStdString();
        EXPECT_EQ(layout.window->size(), layout.size) << name;
        // Equal minimum and maximum sizes are what keeps the user from resizing the window.
        EXPECT_EQ(layout.window->minimumSize(), layout.window->maximumSize()) << name;
        EXPECT_TRUE(layout.window->isModal()) << name;
        EXPECT_FALSE(layout.window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint)) << name;
        for (int index = 0; index < layout.buttons.size(); ++index) {
            // The table counts from 0 and the object names from 1, so index 0 is Button1.
            auto *button = layout.window->findChild<QPushButton *>(QStringLiteral("Button%1").arg(index + 1));
            ASSERT_NE(button, nullptr) << name << index;
            EXPECT_EQ(button->geometry(), layout.buttons[index]) << name << index;
            EXPECT_FALSE(button->icon().isNull()) << name << index;
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor) << name << index;
        }
    }
}

TEST(LinkWindows, TakeTheTextsOfTheLanguageCurrentAtOpening)
{
    test::RecordingUrlOpener urls;
    // Must stand before the windows are built, because their texts are read straight after
    // construction. The "en" argument stays the same throughout, so the expected Portuguese can
    // come from the index alone.
    InterfaceLanguage portuguese(1);
    EXPECT_EQ(TextsOf(TResourcesForm(nullptr, QStringLiteral("en"), urls)),
              (QStringList{QStringLiteral("Sites"), QStringLiteral("Site do Vivodarevu Ded"),
                           QStringLiteral("Site de plugins"), QStringLiteral("Fórum de jogadores")}));
    EXPECT_EQ(TextsOf(TContactsForm(nullptr, QStringLiteral("en"), urls)),
              (QStringList{QStringLiteral("Contatos"), QStringLiteral("Discord"), QStringLiteral("Skype"),
                           QStringLiteral("Telegram")}));
    const QStringList licences = TextsOf(TBotKeysForm(nullptr, QStringLiteral("en"), urls));
    EXPECT_EQ(licences.first(), QStringLiteral("Licenças Vivodarevu Ded"));
    EXPECT_EQ(licences.last(), QStringLiteral("Licença Vivodarevu Ded E"));
    // Changes the language while the guard still lives; its destructor sets 0 all the same. mid(1)
    // below leaves the title out of the comparison.
    UiLanguageIndex = 4;
    EXPECT_EQ(TextsOf(TContactsForm(nullptr, QStringLiteral("en"), urls)).mid(1),
              (QStringList{QStringLiteral("Discord"), QStringLiteral("Skype"), QStringLiteral("Telegram")}));
}

TEST(LinkWindows, EachButtonOpensItsAddress)
{
    test::RecordingUrlOpener urls;
    TResourcesForm resources(nullptr, QStringLiteral("en"), urls);
    TContactsForm contacts(nullptr, QStringLiteral("en"), urls);
    TBotKeysForm botKeys(nullptr, QStringLiteral("en"), urls);
    const QStringList fromResources = AddressesOpenedByEachButton(resources, urls);
    const QStringList fromContacts = AddressesOpenedByEachButton(contacts, urls);
    EXPECT_EQ(fromResources,
              (QStringList{links::Website(), links::InstallationInstructions(), links::ChatInvitation()}));
    EXPECT_EQ(fromContacts, (QStringList{links::ChatInvitation(), links::GroupChatInvitation(),
                                         links::MessengerContact()}));
    EXPECT_EQ(fromResources[2], fromContacts[0]) << "Players forum and Discord share the invitation";
    // Five equal addresses are expected, one per button, so a button that opens nothing or opens
    // twice fails here too.
    EXPECT_EQ(AddressesOpenedByEachButton(botKeys, urls), QStringList(5, links::LicenceShop()));
}

TEST(LinkWindows, WebsiteAddressesHangOffTheRoot)
{
    const QString root = links::Website();
    // The expectations below append paths without a separator, so a root lacking its slash would
    // make them meaningless.
    ASSERT_TRUE(root.endsWith(u'/'));
    EXPECT_EQ(links::InstallationInstructions(), root + QStringLiteral("pages/installation-instruction/"));
    EXPECT_EQ(links::PluginPage(), root + QStringLiteral("pages/get-plugins/"));
    EXPECT_EQ(links::LicenceShop(), root + QStringLiteral("#purchase"));
}

TEST(LinkWindows, MainWindowButtonsOpenModalWindowsCentredOverIt)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    form.move(100, 80);
    form.show();
    struct Opening {
        QPushButton *button;
        const char *windowClass;
    };
    const Opening openings[] = {{Controls(form).btnResource, "varnix::TResourcesForm"},
                                {Controls(form).btnContacts, "varnix::TContactsForm"},
                                {Controls(form).btnBotKeys, "varnix::TBotKeysForm"}};
    for (const Opening &opening : openings) {
        // Turns null by itself when the window is destroyed. It is also null if no window ever
        // appeared, which the class name check tells apart.
        QPointer<QWidget> seen;
        QString seenClass;
        QPoint centre;
        // Looks for the window while its modal loop runs, then closes it.
        QTimer watcher;
        // The click below does not return until the modal window closes, so the closing has to
        // come from a timer already running. It ticks every 5 ms until it finds a window, and
        // stops before closing it so that no later tick handles it twice.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                watcher.stop();
                seen = modal;
                seenClass = QString::fromLatin1(modal->metaObject()->className());
                // Class name and position are copied before the close, since the window may be
                // gone once the click returns.
                centre = modal->geometry().center();
                modal->close();
            }
        });
        watcher.start(5);
        QTest::mouseClick(opening.button, Qt::LeftButton);
        watcher.stop();
        EXPECT_EQ(seenClass, QString::fromLatin1(opening.windowClass));
        // Integer centres round when sizes are odd or even, so a distance of 2, such as one pixel
        // on each axis, still counts as centred.
        EXPECT_LE((centre - form.geometry().center()).manhattanLength(), 2) << opening.windowClass;
        EXPECT_TRUE(seen.isNull()) << opening.windowClass << " is released after closing";
    }
    program.urls.opened.clear();
    QTest::mouseClick(Controls(form).btnInfo, Qt::LeftButton);
    EXPECT_EQ(program.urls.opened, QStringList{links::PluginPage()});
}

TEST(NewsLink, OpensOnlyTheMakersWebsiteOnALeftClick)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    struct Case {
        const char *what;
        QString address;
        Qt::MouseButton button;
        bool opens;
    };
    // Case is ignored in the comparison, but a missing final slash is not.
    const Case cases[] = {
        {"website, left", links::Website(), Qt::LeftButton, true},
        {"website in capitals, left", links::Website().toUpper(), Qt::LeftButton, true},
        {"website, right", links::Website(), Qt::RightButton, false},
        {"website, middle", links::Website(), Qt::MiddleButton, false},
        {"other address, left", QStringLiteral("https://elsewhere.example/"), Qt::LeftButton, false},
        {"website without its slash, left", links::Website().chopped(1), Qt::LeftButton, false},
    };
    for (const Case &c : cases) {
        program.urls.opened.clear();
        form.Links().NewsLinkClick(c.address, c.button);
        // Even for the address in capitals, the one opened is expected to be Website() as spelled
        // there, not the text of the link.
        EXPECT_EQ(program.urls.opened, c.opens ? QStringList{links::Website()} : QStringList()) << c.what;
    }
}

TEST(NewsLink, RightClickOnThePanelsLinkDoesNothing)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    form.show();
    QTextBrowser *panel = Controls(form).memInfo;
    panel->setHtml(QStringLiteral("<a href=\"%1\">Vivodarevu Ded</a>").arg(links::Website()));
    QTextCursor cursor(panel->document());
    // Position 3 lies inside the link's text. The rectangle of the cursor there is in viewport
    // coordinates, which both anchorAt and the clicks on the viewport use.
    cursor.setPosition(3);
    const QPoint onLink = panel->cursorRect(cursor).center();
    ASSERT_EQ(panel->anchorAt(onLink), links::Website());

    QTest::mouseClick(panel->viewport(), Qt::RightButton, {}, onLink);
    // A context menu may have opened; it must not count as a click.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_TRUE(program.urls.opened.isEmpty());
    // A left click at the same point does open the address, which proves that the right click hit
    // the link and was ignored for its button.
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(program.urls.opened, QStringList{links::Website()});
}
