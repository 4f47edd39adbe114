#include "window/transfer/FileRowDrawing.h"
#include "support/TestServices.h"
#include "support/WindowControls.h"
#include "window/frmMain.h"

#include "support/ClosedPort.h"
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using varnix::test::ClosedHost;

using varnix::test::Controls;

using namespace varnix;

TEST(FileRowDrawing, ValueTakesAtMostTwoThirdsAndLeavesAGap)
{
    const QRect row(20, 34, 160, 17); // name area 22..177, 155 wide
    struct Case {
        std::optional<int> textWidth;
        QRect name;
        QRect value;
    };
    const Case cases[] = {
        {std::nullopt, {22, 34, 155, 17}, {}},
        {30, {22, 34, 115, 17}, {143, 34, 34, 17}},
        {500, {22, 34, 46, 17}, {74, 34, 103, 17}}, // capped at 155 * 2 / 3
    };
    for (const auto &c : cases) {
        const TFileRowLayout layout = LayoutFileRow(row, c.textWidth);
        EXPECT_EQ(layout.name, c.name);
        EXPECT_EQ(layout.value, c.value);
    }
}

namespace {
bool ColumnsBlank(const QImage &image, int from, int to)
{
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}
} // namespace

// Both texts are cut with an ellipsis, so neither runs into the gap nor
// past the row's end. A job to a closed port fails at once and leaves its
// "Failed - retry" mark while the failure box is open.
TEST(FileRowDrawing, LongNameAndLongValueStayInTheirPlaces)
{
    test::TestProgram program;
    TmainForm form(program.Services(ClosedHost(), ClosedHost()));
    const QString name = QString(60, u'W') + QStringLiteral("&.dll");
    Controls(form).memFiles->addItem(name);
    form.Products().QueueDownload(ClosedHost(), QStringLiteral("/x"), program.PathOf(name));
    QImage image(100, 17, QImage::Format_RGB32);
    program.boxes.onShow = [&](const TMessageBoxRequest &) {
        ASSERT_EQ(form.Products().View().FileProgress(name), QStringLiteral("Failed - retry"));
        image.fill(Qt::white);
        QPainter canvas(&image);
        canvas.setPen(Qt::black);
        form.Products().View().memFilesDrawItem(canvas, 0,
                                                QRect(0, 0, 60, 17)); // name 2..15, gap, value 21..57
    };
    EXPECT_FALSE(form.Products().RunDownloadBatch());
    ASSERT_EQ(program.boxes.shown.size(), 1u);
    EXPECT_FALSE(ColumnsBlank(image, 2, 15));
    EXPECT_TRUE(ColumnsBlank(image, 15, 21));
    EXPECT_FALSE(ColumnsBlank(image, 21, 57));
    EXPECT_TRUE(ColumnsBlank(image, 57, 100));
    EXPECT_EQ(form.Products().View().FileProgress(name), std::nullopt);
}
