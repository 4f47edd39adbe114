/*
 * Checks that the pictures of the look are complete and that making the main window applies its
 * style, icons and fonts. The picture tests call the loaders directly; the others build a
 * TmainForm on test services and inspect the result. In those, the program object is declared
 * before the form, so it outlives it.
 */
#include "window/look/Look.h"
#include "support/ClosedPort.h"
#include "support/TestServices.h"
#include "support/TextContrast.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include <QApplication>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace varnix;

TEST(Look, EveryImageListHoldsItsPicturesAt16By16)
{
    const std::pair<TImageList, int> lists[] = {{TImageList::Main, 6},
                                                {TImageList::Websites, 1},
                                                {TImageList::Contacts, 3},
                                                {TImageList::Licenses, 5}};
    for (const auto &[list, count] : lists) {
        EXPECT_EQ(ImageCount(list), count);
        for (int index = 0; index < count; ++index) {
            const QIcon icon = ImageListIcon(list, index);
            // Stops the test here, since a null icon has no sizes worth comparing.
            ASSERT_FALSE(icon.isNull()) << count << ' ' << index;
            EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
        }
        // An index equal to the count is the first one past the end and must give a null icon.
        EXPECT_TRUE(ImageListIcon(list, count).isNull());
    }
    // Read when first asked for: each size must come from its own picture.
    const QIcon application = ApplicationIcon();
    // QIcon does not enlarge a picture, so a 256-pixel result needs a source at least that large.
    for (const int size : {16, 32, 256})
        EXPECT_EQ(application.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
}

TEST(Look, LogoIsTheFullSizePictureWithTransparency)
{
    const QImage logo = LoadRevivivuzuLogo();
    // Must hold before the pixels are read: 1007, 1004 is the middle of a 2015 x 2008 picture and
    // could lie outside a smaller one.
    ASSERT_EQ(logo.size(), QSize(2015, 2008));
    EXPECT_TRUE(logo.hasAlphaChannel());
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(1007, 1004)), 255);
}

TEST(Look, WindowCreationAppliesJetAndTheButtonPictures)
{
    test::TestProgram program;
    TmainForm form(program.Services(test::ClosedHost(), test::ClosedHost()));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x2d, 0x31, 0x37));
    // The disabled colours form a palette group of their own, so they are checked apart from the
    // normal ones.
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(0x7a, 0x80, 0x89));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    for (QPushButton *button :
         {test::Controls(form).btnCheck, test::Controls(form).btnLoad, test::Controls(form).btnResource,
          test::Controls(form).btnContacts, test::Controls(form).btnInfo, test::Controls(form).btnBotKeys})
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    // The selector drops down below its field, where up to 40 entries show.
    QStyleOptionComboBox option;
    option.initFrom(test::Controls(form).cbSelectProduct);
    EXPECT_FALSE(test::Controls(form).cbSelectProduct->style()->styleHint(
        QStyle::SH_ComboBox_Popup, &option, test::Controls(form).cbSelectProduct));
}

// The window is made in the forms' font, which makes its news panel lay
// text out in the face standing in for Tahoma; message boxes and menus keep
// the application's own font.
TEST(Look, TheWindowIsMadeInTheFormsFaceAndTheApplicationKeepsItsFont)
{
    // Taken before the form exists, so the comparison below shows that the temporary font was set
    // back.
    const QFont application = QApplication::font();
    test::TestProgram program;
    TmainForm form(program.Services(test::ClosedHost(), test::ClosedHost()));
    EXPECT_EQ(QApplication::font(), application);
    const QString condensed = QStringLiteral("DejaVu Sans Condensed");
    // QFontInfo names the face actually in use, where QFont would only repeat the family asked
    // for. The test therefore depends on this face being installed.
    EXPECT_EQ(QFontInfo(form.font()).family(), condensed);
    EXPECT_EQ(QFontInfo(test::Controls(form).memInfo->document()->defaultFont()).family(), condensed);
}

TEST(Look, ToolTipsReadOnTheirGround)
{
    test::TestProgram program;
    TmainForm form(program.Services(test::ClosedHost(), test::ClosedHost()));
    form.show();
    QToolTip::showText(form.mapToGlobal(QPoint(20, 20)), QStringLiteral("Varnix Updater"), &form);
    QWidget *tip = nullptr;
    // Qt shows a tool tip in a private top-level widget derived from QLabel, so it is found by its
    // base class and visibility.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->inherits("QLabel"))
            tip = window;
    ASSERT_NE(tip, nullptr) << "no tool tip";
    EXPECT_GE(test::PoorestTextContrast(*tip), 4.5);
    // Hidden again so that the tip does not linger into another test in the same process.
    QToolTip::hideText();
}
