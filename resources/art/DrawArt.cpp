// Draws the program's pictures: the bot logo, the application icon and the
// button pictures of the image lists. Run by scripts/draw-art; the results
// are committed under resources/images so that a build needs no drawing.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter &)>;

const QColor Navy(0x1e, 0x3a, 0x5f);
const QColor Orange(0xf2, 0x8c, 0x28);
const QColor Sky(0x4a, 0x90, 0xd9);
const QColor Leaf(0x2e, 0x9e, 0x4f);
const QColor Ink(0x2b, 0x2b, 0x2b);
const QColor Paper(0xfa, 0xfa, 0xfa);

// Round caps reach half the width past each end point: a line from x 2 to 14 with width 0.9 covers
// 1.55 to 14.45.
QPen Stroke(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Icons are drawn on a 16-unit grid at four times their size and reduced,
// which gives clean edges at 16 x 16 pixels.
QImage DrawIcon(int pixels, const Drawing &drawing)
{
    const int factor = 4;
    QImage canvas(pixels * factor, pixels * factor, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // One drawing unit becomes 4 canvas pixels for a 16-pixel icon, 8 for a 32-pixel one and 64
    // for a 256-pixel one, so the same drawing serves several sizes.
    painter.scale(pixels * factor / 16.0, pixels * factor / 16.0);
    drawing(painter);
    // Painting has to end before the canvas is read for scaling.
    painter.end();
    // The reduction averages premultiplied colours, so transparent pixels add no dark fringe to
    // the edges; only the small result goes back to plain ARGB32.
    return canvas.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

void Tick(QPainter &p)
{
    p.setPen(Stroke(Leaf.darker(130), 1.0));
    p.setBrush(Leaf);
    // The outline straddles the edge, so the disc reaches from 0.5 to 15.5 and still fits the
    // 16-unit grid.
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(Stroke(Paper, 2.0));
    p.drawPolyline(QPolygonF({{4.5, 8.5}, {7, 11}, {11.5, 5}}));
}

// The mark inside a ticked box of the file list (the box is the style's).
void CheckMark(QPainter &p)
{
    p.setPen(Stroke(Paper, 1.6));
    p.drawPolyline(QPolygonF({{2, 5.5}, {4.5, 8}, {9, 2.5}}));
}

void DownArrow(QPainter &p)
{
    p.setPen(Stroke(Navy, 1.0));
    p.setBrush(Sky);
    // The corners run clockwise from the shaft's top left. The tip ends at y 11.5, which leaves a
    // gap above the bar that starts at 13.
    p.drawPolygon(QPolygonF({{6, 1.5}, {10, 1.5}, {10, 7}, {13, 7}, {8, 11.5}, {3, 7}, {6, 7}}));
    p.setPen(Qt::NoPen);
    p.setBrush(Navy);
    p.drawRoundedRect(QRectF(2, 13, 12, 2), 0.8, 0.8);
}

void Globe(QPainter &p)
{
    p.setPen(Stroke(Navy, 1.0));
    p.setBrush(Sky);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.setPen(Stroke(Paper, 0.9));
    // One narrow ellipse, centred on x 8 like the disc, gives both curved meridians at once.
    p.drawEllipse(QRectF(5.2, 1.8, 5.6, 12.4));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
    p.drawLine(QPointF(3, 4.8), QPointF(13, 4.8));
    p.drawLine(QPointF(3, 11.2), QPointF(13, 11.2));
}

void Person(QPainter &p, const QPointF &at, qreal scale, const QColor &color)
{
    p.setPen(Stroke(color.darker(140), 0.8));
    p.setBrush(color);
    p.drawEllipse(QRectF(at.x() - 2.6 * scale, at.y(), 5.2 * scale, 5.2 * scale));
    QPainterPath body;
    body.moveTo(at.x() - 5 * scale, at.y() + 12.5 * scale);
    // Both control points lie 6 units below the given point, but the curve only goes three
    // quarters of the way to them: it peaks at 12.5 - 0.75 * 6.5 = 7.625, which leaves a gap under
    // the head, whose lower edge is at 5.2.
    body.cubicTo(at.x() - 5 * scale, at.y() + 6 * scale, at.x() + 5 * scale, at.y() + 6 * scale,
                 at.x() + 5 * scale, at.y() + 12.5 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

void Contact(QPainter &p) { Person(p, {8, 1.5}, 1.0, Orange); }

void InfoBadge(QPainter &p)
{
    p.setPen(Stroke(Navy, 1.0));
    p.setBrush(Sky);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    p.drawEllipse(QRectF(7, 3.2, 2.2, 2.2));
    p.drawRoundedRect(QRectF(7, 6.6, 2.2, 6.4), 0.6, 0.6);
}

void Key(QPainter &p, const QColor &color)
{
    p.setPen(Stroke(color.darker(170), 1.0));
    p.setBrush(color);
    QPainterPath key;
    key.addEllipse(QRectF(1, 3, 7, 7));
    key.addRect(QRectF(7, 5.6, 8, 2));
    key.addRect(QRectF(11.5, 7, 1.6, 3));
    key.addRect(QRectF(13.4, 7, 1.6, 2.2));
    // The parts overlap: the head ends at x 8 while the shaft starts at 7, and the teeth start
    // inside the shaft. Winding fill counts such overlaps as inside, where the default odd-even
    // rule would leave holes. simplified() then removes the inner edges, so the pen follows only
    // the outer contour.
    key.setFillRule(Qt::WindingFill);
    p.drawPath(key.simplified());
    p.setBrush(Paper);
    // The hole is painted in Paper over the head, not cut out, so it stays opaque on any
    // background.
    p.drawEllipse(QRectF(3, 5.4, 2.2, 2.2));
}

void Bubble(QPainter &p, const QRectF &box, const QColor &color, bool tailLeft)
{
    QPainterPath bubble;
    bubble.addRoundedRect(box, 2.2, 2.2);
    const qreal tailX = tailLeft ? box.left() + 2.5 : box.right() - 2.5;
    const qreal tipX = tailLeft ? box.left() + 1 : box.right() - 1;
    // The tail's base lies 0.5 above the bottom of the box, so that the union melts both into one
    // outline. For the box of Chat, whose left is 1.5 and bottom 11, the base runs from x 2.5 to
    // 5.5 and the tip is at (2.5, 14).
    QPainterPath tail;
    tail.moveTo(tailX - 1.5, box.bottom() - 0.5);
    tail.lineTo(tipX, box.bottom() + 3);
    tail.lineTo(tailX + 1.5, box.bottom() - 0.5);
    tail.closeSubpath();
    p.setPen(Stroke(color.darker(150), 0.9));
    p.setBrush(color);
    p.drawPath(bubble.united(tail));
}

void Chat(QPainter &p)
{
    Bubble(p, QRectF(1.5, 2, 13, 9), Sky, true);
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    for (qreal x : {4.5, 7.5, 10.5})
        p.drawEllipse(QRectF(x - 0.1, 5.9, 1.6, 1.6));
}

void GroupChat(QPainter &p)
{
    Bubble(p, QRectF(0.8, 1, 10, 7), Sky, true);
    // Drawn second, so the orange bubble covers the blue one where they overlap.
    Bubble(p, QRectF(5.2, 6.2, 10, 6.8), Orange, false);
}

void PaperPlane(QPainter &p)
{
    p.setPen(Stroke(Navy, 0.9));
    p.setBrush(Sky);
    p.drawPolygon(QPolygonF({{1, 7.5}, {15, 2}, {11.5, 14}, {7.5, 10}}));
    p.setBrush(Sky.darker(130));
    // The darker fold shares the edge from (7.5, 10) to (15, 2) with the wing and must be painted
    // after it to stay visible.
    p.drawPolygon(QPolygonF({{7.5, 10}, {15, 2}, {6.5, 14}}));
}

// The bot's logo: a navy disc in an orange ring with three rising chevrons.
QImage DrawLogo()
{
    QImage logo(2015, 2008, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    // The shift comes before the scale because it is given in pixels. Afterwards the origin is the
    // centre and the canvas measures 100 x 100 units, with 20.15 pixels to a unit across and 20.08
    // down.
    p.translate(2015 / 2.0, 2008 / 2.0);
    p.scale(2015 / 100.0, 2008 / 100.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    p.drawEllipse(QPointF(0, 0), 49, 49);
    p.setBrush(Navy);
    // Radius 41 over radius 49 leaves an orange ring 8 units wide.
    p.drawEllipse(QPointF(0, 0), 41, 41);
    const QColor shades[] = {Paper, QColor(0xa6, 0xca, 0xf0), Sky};
    for (int step = 0; step < 3; ++step) {
        // The tops lie at -26, -10 and 6. A chevron is 9 units thick measured downwards, so a step
        // of 16 leaves 7 units between two of them. The lowest outer corners, at (24, 33), are
        // 40.8 units from the centre and so just inside the navy disc.
        const qreal top = -26 + step * 16;
        p.setBrush(shades[step]);
        p.drawPolygon(QPolygonF(
            {{0, top}, {24, top + 18}, {24, top + 27}, {0, top + 9}, {-24, top + 27}, {-24, top + 18}}));
    }
    p.end();
    return logo.convertToFormat(QImage::Format_ARGB32);
}

// The application icon: a rounded blue tile with a circling arrow around a
// downward arrow, the updater's two jobs.
void ApplicationIcon(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Navy);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3.2, 3.2);
    p.setPen(Stroke(Orange, 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at 100 degrees, just left of the top, and sweeps 290 to end at 30 degrees; the
    // arrowhead below sits at its start.
    p.drawArc(QRectF(3, 3, 10, 10), 100 * 16, 290 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    p.drawPolygon(QPolygonF({{6.2, 1.4}, {9.6, 3.1}, {6.4, 5.2}}));
    p.setBrush(Paper);
    p.drawPolygon(QPolygonF({{7.1, 5}, {8.9, 5}, {8.9, 8}, {10.4, 8}, {8, 11}, {5.6, 8}, {7.1, 8}}));
}

bool Save(const QImage &image, const QDir &folder, const QString &name)
{
    // Names such as Main/0.png carry a subfolder, and saving an image creates none. The result of
    // mkpath is not looked at, since a missing folder makes the save below fail and be reported.
    folder.mkpath(QFileInfo(name).path());
    // Quality 0 asks for the strongest compression; flat shapes pack small.
    if (image.save(folder.filePath(name), "PNG", 0))
        return true;
    QTextStream(stderr) << "cannot write " << folder.filePath(name) << '\n';
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: varnix-draw-art <images folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QColor licenceColours[] = {QColor(0xe8, 0xb9, 0x2e), QColor(0xb8, 0xc2, 0xcc),
                                     QColor(0xc8, 0x7f, 0x4a), QColor(0x5c, 0xb8, 0x6a),
                                     QColor(0x9b, 0x6c, 0xd6)};
    // One output file: its path below the images folder, its edge length in pixels and the
    // function that draws it.
    struct Picture {
        QString name;
        int pixels;
        Drawing drawing;
    };
    std::vector<Picture> pictures = {
        {QStringLiteral("Main/0.png"), 16, Tick},
        {QStringLiteral("Main/1.png"), 16, DownArrow},
        {QStringLiteral("Main/2.png"), 16, Globe},
        {QStringLiteral("Main/3.png"), 16, Contact},
        {QStringLiteral("Main/4.png"), 16, InfoBadge},
        {QStringLiteral("Main/5.png"), 16, [](QPainter &p) { Key(p, QColor(0xe8, 0xb9, 0x2e)); }},
        {QStringLiteral("Websites/0.png"), 16, Globe},
        {QStringLiteral("List/checked.png"), 11, CheckMark},
        {QStringLiteral("Contacts/0.png"), 16, Chat},
        {QStringLiteral("Contacts/1.png"), 16, GroupChat},
        {QStringLiteral("Contacts/2.png"), 16, PaperPlane},
        {QStringLiteral("ApplicationIcon/16.png"), 16, ApplicationIcon},
        {QStringLiteral("ApplicationIcon/32.png"), 32, ApplicationIcon},
        {QStringLiteral("ApplicationIcon/256.png"), 256, ApplicationIcon},
    };
    // The position of a colour in licenceColours becomes the file's number, so reordering the
    // colours changes what each file shows, and the bound of 5 must match the array.
    for (int index = 0; index < 5; ++index) {
        const QColor colour = licenceColours[index];
        pictures.push_back(
            {QStringLiteral("Licenses/%1.png").arg(index), 16, [colour](QPainter &p) { Key(p, colour); }});
    }
    bool written = Save(DrawLogo(), out, QStringLiteral("RevivivuzuLogo.png"));
    // Save stands before the && so that it runs even after an earlier failure: one bad file costs
    // the exit code but not the remaining pictures.
    for (const Picture &picture : pictures)
        written = Save(DrawIcon(picture.pixels, picture.drawing), out, picture.name) && written;
    return written ? 0 : 1;
}
