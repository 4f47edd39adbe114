/*
 * Checks how the entries of the product selector look, first as computed values and then as
 * pixels. PlanSelectorEntry and ElideWithFullStops are called directly with fixed rectangles,
 * texts and a palette of made-up colours. The later tests build a whole form and draw through its
 * cbSelectProductDrawItem or grab the closed selector. They start from a magenta canvas or a
 * sampled ground colour and ask HasInk whether an area differs from it.
 */
#include "window/catalogue/ProductSelectorDrawing.h"
#include "manifest/BotManifests.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include "support/ClosedPort.h"
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;

namespace {

const QString BotName = QStringLiteral("Quorvatin(en)");
const QString NoServer = ClosedHost();
const QColor Magenta(255, 0, 255);

// These colours differ from the black and light blue of a selected entry, so a test can tell
// palette colours from fixed ones.
QPalette StylePalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, QColor(10, 20, 30));
    palette.setColor(QPalette::Text, QColor(200, 210, 220));
    return palette;
}

// Returns at the first pixel that differs. QRect's right() and bottom() are inclusive, hence <=:
// QRect(2, 1, 14, 14) covers x 2 to 15 and y 1 to 14. The area must lie inside the image, since a
// pixel outside it has an invalid colour and would count as ink.
bool HasInk(const QImage &image, const QRect &area, const QColor &ground)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) != ground)
                return true;
    return false;
}

} // namespace

TEST(ProductSelectorDrawing, PlansEachKindOfEntry)
{
    // An origin away from 0, 0 exposes a position computed without the entry's own left or top.
    const QRect entry(10, 32, 450, 16);
    struct Case {
        const char *what;
        int tag;
        QString text;
        bool bot;
        QString shown;
    };
    // Only tag 1 together with the bot's name, in any case of letters, makes a bot entry and
    // replaces the text by BotProductTitle. The other rows each miss one of the two conditions and
    // keep their text.
    const Case cases[] = {
        {"bot name", 1, BotName, true, BotProductTitle},
        {"bot name in capitals", 1, QStringLiteral("QUORVATIN(EN)"), true, BotProductTitle},
        {"catalogue product with the bot's name", 0, BotName, false, BotName},
        {"other bot product", 1, QStringLiteral("Quorvatin(ru)"), false, QStringLiteral("Quorvatin(ru)")},
        {"placeholder", -1, QStringLiteral("Select product / script"), false,
         QStringLiteral("Select product / script")},
    };
    for (const Case &c : cases) {
        const TSelectorEntryLook look = PlanSelectorEntry(entry, c.tag, c.text, false, StylePalette());
        EXPECT_EQ(look.botEntry, c.bot) << c.what;
        EXPECT_EQ(look.text, c.shown) << c.what;
        if (c.bot) {
            // 14 x 14, 1 below the top and 2 from the left; text from 20.
            EXPECT_EQ(look.logoBox, QRect(12, 33, 14, 14)) << c.what;
            EXPECT_EQ(look.textRect.left(), 30) << c.what;
        } else {
            EXPECT_TRUE(look.logoBox.isNull()) << c.what;
            EXPECT_EQ(look.textRect.left(), 12) << c.what;
        }
        // Only the left edge of the text depends on the kind of entry.
        EXPECT_EQ(look.textRect.right(), entry.right()) << c.what;
        EXPECT_EQ(look.textRect.top(), entry.top()) << c.what;
        EXPECT_EQ(look.textRect.bottom(), entry.bottom()) << c.what;
    }
}

TEST(ProductSelectorDrawing, LogoStopsGrowingAt18)
{
    const TSelectorEntryLook look =
        PlanSelectorEntry(QRect(0, 0, 300, 25), 1, BotName, false, StylePalette());
    // A height of 25 less 1 above and below would allow 23, but the logo stays at 18. It is
    // centred with (25 - 18) / 2 = 3 rows above it, and the text starts at 2 + 18 + 4 = 24.
    EXPECT_EQ(look.logoBox, QRect(2, 3, 18, 18));
    EXPECT_EQ(look.textRect.left(), 24);
}

TEST(ProductSelectorDrawing, SelectedEntriesAreBlackOnLightBlueWhateverTheStyle)
{
    // The same entry is planned twice and only the selected flag differs, so the change of colours
    // comes from that flag alone.
    const TSelectorEntryLook plain =
        PlanSelectorEntry(QRect(0, 0, 100, 16), 0, BotName, false, StylePalette());
    EXPECT_EQ(plain.brush, QColor(10, 20, 30));
    EXPECT_EQ(plain.fontColor, QColor(200, 210, 220));
    const TSelectorEntryLook selected =
        PlanSelectorEntry(QRect(0, 0, 100, 16), 0, BotName, true, StylePalette());
    EXPECT_EQ(selected.brush, QColor(0xa6, 0xca, 0xf0));
    EXPECT_EQ(selected.fontColor, QColor(Qt::black));
}

TEST(ProductSelectorDrawing, LongTextEndsInThreeFullStops)
{
    const QFontMetrics metrics{QFont()};
    const QString title = BotProductTitle + QStringLiteral(" & more & more & more");
    // Half the title's own width forces a cut whatever font the machine has.
    const int width = metrics.horizontalAdvance(title) / 2;
    const QString cut = ElideWithFullStops(title, metrics, width);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("..."))) << cut.toStdString();
    // U+2026 is the single-character ellipsis that Qt's own eliding uses.
    EXPECT_FALSE(cut.contains(QChar(0x2026)));
    // Without its three stops the result must be an unchanged start of the title, with no
    // ampersand doubled or dropped.
    EXPECT_TRUE(title.startsWith(cut.chopped(3)));
    EXPECT_LE(metrics.horizontalAdvance(cut), width);
    EXPECT_EQ(ElideWithFullStops(QStringLiteral("R&D"), metrics, 400), QStringLiteral("R&D"));
}

TEST(ProductSelectorDrawing, DrawsTheBotEntryWithItsLogoAndShowsAmpersands)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    auto *selector = Controls(form).cbSelectProduct;
    // Removes the entries the form put there, so that the indexes 0 and 1 below are the two added
    // here.
    selector->clear();
    selector->addItem(QStringLiteral("QUORVATIN(EN)"), 1);
    selector->addItem(QStringLiteral("&"), 0);
    const QColor ground = selector->palette().color(QPalette::Base);

    QImage canvas(200, 16, QImage::Format_RGB32);
    canvas.fill(Magenta);
    {
        // The inner scope ends the painter before the canvas is read and filled again.
        QPainter painter(&canvas);
        form.Products().cbSelectProductDrawItem(painter, 0, canvas.rect(), false);
    }
    // Ground instead of magenta shows that the entry paints its background. The checks below rely
    // on this, since leftover magenta would count as ink.
    EXPECT_EQ(canvas.pixelColor(0, 0), ground);
    EXPECT_TRUE(HasInk(canvas, QRect(2, 1, 14, 14), ground));
    // The logo fills columns 2 to 15, so columns 0 and 1 must stay empty.
    EXPECT_FALSE(HasInk(canvas, QRect(0, 0, 2, 16), ground));
    EXPECT_FALSE(HasInk(canvas, QRect(16, 0, 4, 16), ground)); // the gap before the title

    canvas.fill(Magenta);
    {
        QPainter painter(&canvas);
        form.Products().cbSelectProductDrawItem(painter, 1, canvas.rect(), false);
    }
    // This entry has no logo, so its text starts at 2. Text drawing that takes & as a shortcut
    // mark would leave the area blank.
    EXPECT_TRUE(HasInk(canvas, QRect(2, 0, 20, 16), ground)) << "a lone & must be drawn";
}

TEST(ProductSelectorDrawing, IndexOutsideTheListDrawsNothing)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    QImage canvas(50, 16, QImage::Format_RGB32);
    canvas.fill(Magenta);
    {
        QPainter painter(&canvas);
        // -1 is the index of a combo box with nothing selected, and count() is one past the last
        // entry. Both must return before even the background is painted.
        for (const int index : {-1, Controls(form).cbSelectProduct->count()})
            form.Products().cbSelectProductDrawItem(painter, index, canvas.rect(), true);
    }
    EXPECT_FALSE(HasInk(canvas, canvas.rect(), Magenta));
}

TEST(ProductSelectorDrawing, ClosedFieldShowsTheSelectedEntryWithItsLogo)
{
    test::TestProgram program;
    TmainForm form(program.Services(NoServer, NoServer));
    auto *selector = Controls(form).cbSelectProduct;
    selector->clear();
    selector->addItem(BotName, 1);
    selector->setCurrentIndex(0);
    const QRect field = selector->SelectionFieldRect();
    // The same height as a 16-pixel list entry, which gives the 14 x 14 logo looked for below.
    EXPECT_EQ(field.height(), 16);
    const QImage closed = selector->grab().toImage();
    // The corner lies outside the logo box, which starts 2 to the right and 1 down, so it gives
    // the ground colour.
    const QColor ground = closed.pixelColor(field.left(), field.top());
    EXPECT_TRUE(HasInk(closed, QRect(field.left() + 2, field.top() + 1, 14, 14), ground));
}
