#include "window/look/Look.h"
#include "window/frmMain.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"

#include <QApplication>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>
#include "support/ClosedPort.h"

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;

TEST(Look, EveryImageListHoldsItsPicturesAt16By16)
{
    const std::pair<TImageList, int> lists[] = {
        {TImageList::Main, 6}, {TImageList::Websites, 1}, {TImageList::Contacts, 3}, {TImageList::Licenses, 5}};
    for (const auto &[list, count] : lists) {
        EXPECT_EQ(ImageCount(list), count);
        for (int index = 0; index < count; ++index) {
            const QIcon icon = ImageListIcon(list, index);
            ASSERT_FALSE(icon.isNull()) << count << ' ' << index;
            EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
        }
        EXPECT_TRUE(ImageListIcon(list, count).isNull());
    }
    EXPECT_FALSE(ApplicationIcon().isNull());
}

TEST(Look, LogoIsTheFullSizePictureWithTransparency)
{
    const QImage logo = LoadRevivivuzuLogo();
    ASSERT_EQ(logo.size(), QSize(2015, 2008));
    EXPECT_TRUE(logo.hasAlphaChannel());
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(1007, 1004)), 255);
}

TEST(Look, WindowCreationAppliesJetAndTheButtonPictures)
{
    test::TestProgram program;
    TmainForm form(program.Services(ClosedHost(), ClosedHost()));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x2d, 0x31, 0x37));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(0x7a, 0x80, 0x89));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    for (QPushButton *button : {Controls(form).btnCheck, Controls(form).btnLoad, Controls(form).btnResource, Controls(form).btnContacts,
                                Controls(form).btnInfo, Controls(form).btnBotKeys})
        EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
    // The selector drops down below its field, where up to 40 entries show.
    QStyleOptionComboBox option;
    option.initFrom(Controls(form).cbSelectProduct);
    EXPECT_FALSE(Controls(form).cbSelectProduct->style()->styleHint(QStyle::SH_ComboBox_Popup, &option,
                                                              Controls(form).cbSelectProduct));
}
