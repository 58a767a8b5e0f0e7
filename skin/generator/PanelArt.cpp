// The bigger pictures of the skin module: header, backgrounds, boxes, flags and markers.

#include "ArtKit.h"
#include "SkinArt.h"
#include "SkinArtParts.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace tvskin::art
{

// ---- bigger pictures ----------------------------------------------------------------

void header(QImage& image)
{
    // The gradient, swoosh and frame follow the image size, while the tag and lettering sit at
    // fixed places, so a smaller image crops the text instead of scaling it.
    Pen p(&image);
    const int w = image.width();
    const int h = image.height();
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, kNavy);
    g.setColorAt(1, kTeal);
    p.fillRect(image.rect(), g);
    QPainterPath swoosh;
    swoosh.moveTo(0, h * 0.78);
    swoosh.cubicTo(w * 0.35, h * 0.45, w * 0.7, h * 1.05, w, h * 0.55);
    // The curve is closed along the bottom edge, which turns it into a filled band over the lower
    // part of the background.
    swoosh.lineTo(w, h);
    swoosh.lineTo(0, h);
    swoosh.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 26));
    p.drawPath(swoosh);

    // The tilt applies to the tag alone; the restore brings back straight coordinates for the
    // title.
    p.save();
    p.translate(9, 12);
    p.rotate(-12);
    const QPainterPath tag = tagPath(QRectF(0, 4, 34, 22));
    // The gradient runs from 4 to 26, exactly the top and bottom of the tag's rectangle.
    QLinearGradient tg(0, 4, 0, 26);
    tg.setColorAt(0, kAmber.lighter(125));
    tg.setColorAt(1, kAmber.darker(125));
    p.setPen(QPen(kAmber.darker(190), 1));
    p.setBrush(tg);
    p.drawPath(tag);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.4));
    p.setFont(font(13, true));
    // The text box leaves out the first 9 units of the tag and shares its right end at 34, so the
    // letters sit right of the tag's middle.
    p.drawText(QRectF(9, 4, 25, 22), Qt::AlignCenter, QStringLiteral("Tv"));
    p.restore();

    p.setFont(font(27, true));
    p.setPen(QColor(0, 0, 0, 90));
    // The shadow must come before the white title, which uses the same box without the offset.
    p.drawText(QRectF(53, 2, w - 56, 34).translated(1.2, 1.4), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tovera"));
    p.setPen(Qt::white);
    p.drawText(QRectF(53, 2, w - 56, 34), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tovera"));
    p.setFont(font(10, false));
    p.setPen(QColor(214, 236, 246));
    p.drawText(QRectF(55, 34, w - 58, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("community marketplace"));
    p.setPen(QPen(kNavy.darker(150), 1));
    // After the restore the swoosh's translucent white brush is active again; without this line
    // drawRect would tint the whole header.
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

void columnBackground(QImage& image)
{
    Pen p(&image);
    const int w = image.width();
    const int h = image.height();
    // The fill derives from the module's background colour, only slightly lighter at the top and
    // darker at the bottom, so the column follows a change to that colour.
    const QColor base = moduleColour(tv::SkinBackground);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, base.lighter(108));
    g.setColorAt(1, base.darker(106));
    p.fillRect(image.rect(), g);
    // A second, horizontal layer over the vertical one: a white sheen that fades out by the
    // middle, then a slight darkening towards the right edge.
    QLinearGradient sheen(0, 0, w, 0);
    sheen.setColorAt(0, QColor(255, 255, 255, 50));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    sheen.setColorAt(1, QColor(0, 0, 0, 14));
    p.fillRect(image.rect(), sheen);
    // A faint tag low in the column, where the groups rarely reach.
    p.save();
    // The position is fixed, not relative to the height. The tilt lifts the tag's right end by
    // about 19, to near y = 149, so an image shorter than that shows none of it.
    p.translate(22, 168);
    p.rotate(-18);
    p.setPen(QPen(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 34), 2));
    p.setBrush(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 14));
    p.drawPath(tagPath(QRectF(0, 0, 62, 38)));
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 140), 1));
    // The light left line and the dark right line are drawn last and half a pixel in, giving the
    // column crisp raised edges.
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, h));
    p.setPen(QPen(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 60), 1));
    p.drawLine(QPointF(w - 0.5, 0), QPointF(w - 0.5, h));
}

// Draws a strip of three frames, 16 pixels wide each: disabled, enabled and empty, enabled and
// ticked. The image therefore needs a width of 48.
void checkBoxes(QImage& image)
{
    // Red is transparent here, so nothing is smoothed into it: square edges only.
    image.fill(QColor(255, 0, 0));
    QPainter p(&image);
    for (int frame = 0; frame < 3; ++frame) {
        // Boxes start at x = 2, 18 and 34, leaving a red margin around each.
        const int x = frame * 16 + 2;
        const bool enabled = frame > 0;
        // Set on each pass because the tick turns smoothing on; a frame drawn after a ticked one
        // would otherwise get blended edges.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(128, 128, 128));
        // Integer lines include both end points. Grey on the top and left with near-white on the
        // bottom and right makes the box look sunken.
        p.drawLine(x, 2, x + 11, 2);
        p.drawLine(x, 2, x, 13);
        p.setPen(QColor(255, 255, 254));
        p.drawLine(x + 12, 2, x + 12, 14);
        p.drawLine(x, 14, x + 12, 14);
        p.fillRect(QRect(x + 1, 3, 11, 11),
                   enabled ? QColor(255, 255, 254) : QColor(222, 222, 218));
        p.setPen(QColor(64, 64, 64));
        p.drawLine(x + 1, 3, x + 10, 3);
        p.drawLine(x + 1, 3, x + 1, 12);
        if (frame == 2) {
            // Smoothing is allowed here because the tick, including its thick stroke, lies wholly
            // inside the filled field. Its edges blend with the field and never with the red.
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kNavy, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p.setBrush(Qt::NoBrush);
            QPainterPath tick;
            tick.moveTo(x + 3.5, 7.8);
            tick.lineTo(x + 5.8, 10.2);
            tick.lineTo(x + 10, 5);
            p.drawPath(tick);
        }
    }
}

// Sizes derive from r, so the flag can be drawn at different scales. The painter's pen and brush,
// and with mark its font, are left changed, so callers must set their own afterwards.
void flag(QPainter& p, const QRectF& r, const QColor& colour, bool mark)
{
    const double pole = r.left() + r.width() * 0.14;
    // The pole is a fourteenth of the width but at least 1: a width of 28 gives 2, a width of 10
    // gives 1.
    p.setPen(QPen(QColor(90, 90, 96), std::max(1.0, r.width() / 14), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(pole, r.top() + r.height() * 0.06), QPointF(pole, r.bottom()));
    QPainterPath cloth;
    const double top = r.top() + r.height() * 0.06;
    const double bottom = r.top() + r.height() * 0.58;
    cloth.moveTo(pole, top);
    // The edge rises after the pole and dips before the free end. The lower edge, traced
    // backwards, uses the same offsets, so the cloth keeps its height along the wave.
    cloth.cubicTo(pole + r.width() * 0.3, top - r.height() * 0.1, r.right() - r.width() * 0.3,
                  top + r.height() * 0.12, r.right(), top);
    cloth.lineTo(r.right(), bottom);
    cloth.cubicTo(r.right() - r.width() * 0.3, bottom + r.height() * 0.12, pole + r.width() * 0.3,
                  bottom - r.height() * 0.1, pole, bottom);
    cloth.closeSubpath();
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(125));
    p.setPen(QPen(colour.darker(170), 0.8));
    p.setBrush(g);
    p.drawPath(cloth);
    if (mark) {
        p.setPen(Qt::white);
        // The size is cut to a whole number: a height of 20 gives 8.4, so 8.
        p.setFont(font(int(r.height() * 0.42), true));
        p.drawText(QRectF(pole, top, r.right() - pole, bottom - top), Qt::AlignCenter,
                   QStringLiteral("!"));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 118));
    // The knob comes last to cover the top of the pole; the added 0.6 keeps it wider than the pole
    // on small flags.
    p.drawEllipse(QPointF(pole, r.top() + r.height() * 0.05), r.width() / 16 + 0.6,
                  r.width() / 16 + 0.6);
}

void productTag(QImage& image)
{
    Pen p(&image);
    p.translate(3, 8);
    p.rotate(-25);
    // This last shift acts in the tilted coordinates. Together the three steps put the tag's upper
    // left corner near (1.9, 15.1), from where it rises to the right.
    p.translate(-4, 6);
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, kGreen.lighter(140));
    g.setColorAt(1, kGreen.darker(120));
    p.setPen(QPen(kGreen.darker(200), 1));
    p.setBrush(g);
    p.drawPath(tagPath(QRectF(0, 0, 30, 16)));
    p.setPen(QPen(QColor(255, 255, 255, 230), 1.3));
    p.drawLine(QPointF(11, 5), QPointF(25, 5));
    p.drawLine(QPointF(11, 8), QPointF(25, 8));
    p.drawLine(QPointF(11, 11), QPointF(21, 11));
}

void visitorMarker(QImage& image)
{
    Pen p(&image);
    const double cx = 17.5;
    QPainterPath drop;
    drop.moveTo(cx, 48);
    // The left side must end at (1.5, 17), where the arc begins; otherwise arcTo would add a
    // straight joining line.
    drop.cubicTo(cx - 4, 36, cx - 16, 30, cx - 16, 17);
    // Starting at 180 degrees, the left, the negative sweep goes clockwise over the top to (33.5,
    // 17). A positive one would bulge downwards.
    drop.arcTo(QRectF(cx - 16, 1, 32, 32), 180, -180);
    drop.cubicTo(cx + 16, 30, cx + 4, 36, cx, 48);
    QRadialGradient g(QPointF(cx - 5, 10), 30);
    g.setColorAt(0, kTeal.lighter(170));
    g.setColorAt(0.6, kTeal);
    g.setColorAt(1, kTeal.darker(160));
    p.setPen(QPen(kNavy.darker(130), 1.1));
    p.setBrush(g);
    p.drawPath(drop);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 252, 254));
    p.drawEllipse(QPointF(cx, 17), 11, 11);
    p.setBrush(kNavy);
    p.drawEllipse(QPointF(cx, 13.2), 3.8, 3.8);
    QPainterPath body;
    body.addEllipse(QRectF(cx - 7, 18.4, 14, 12));
    QPainterPath clip;
    // The shoulders reach down to 30.4, past the white disc's edge at 28. Cutting them with a
    // circle of 10.2 inside the disc's 11 keeps a thin white ring around the figure.
    clip.addEllipse(QPointF(cx, 17), 10.2, 10.2);
    p.drawPath(body.intersected(clip));
}

void folderIcon(QImage& image)
{
    Pen p(&image);
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1, 13.5);
    back.closeSubpath();
    p.setPen(QPen(kAmber.darker(200), 0.9));
    p.setBrush(kAmber.darker(115));
    p.drawPath(back);
    QLinearGradient g(0, 6, 0, 14);
    g.setColorAt(0, kAmber.lighter(140));
    g.setColorAt(1, kAmber);
    p.setBrush(g);
    // The front shares the back's left, right and bottom edges, ending at 6.8 + 6.7 = 13.5, so the
    // back shows just above it. It reuses the outline pen set for the back.
    p.drawRect(QRectF(1, 6.8, 13.5, 6.7));
}

void tagIcon(QImage& image)
{
    Pen p(&image);
    // The origin becomes the middle of the tag's left end, so the tilt turns it about that point
    // and the far end rises to about (13.3, 3.7).
    p.translate(1, 14);
    p.rotate(-40);
    QLinearGradient g(0, 0, 0, 9);
    g.setColorAt(0, kTeal.lighter(160));
    g.setColorAt(1, kTeal.darker(110));
    p.setPen(QPen(kTeal.darker(220), 0.9));
    p.setBrush(g);
    p.drawPath(tagPath(QRectF(0, -4.5, 16, 9)));
}

void siteImage(QImage& image, bool web)
{
    Pen p(&image);
    // Both pictures use fixed coordinates; the globe spans 0.7 to 12.3 in both directions, so it
    // needs a 13 by 13 image.
    if (web)
        globe(p, QPointF(6.5, 6.5), 5.8);
    else
        page(p, QRectF(1.5, 0.5, 10, 12), true);
}

void splitterMark(QImage& image)
{
    Pen p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    QPolygonF up, down;
    // The two triangles mirror each other about y = 4, with a gap of 1 between their bases; move
    // points in pairs to keep the symmetry.
    up << QPointF(5, 0.2) << QPointF(8.8, 3.5) << QPointF(1.2, 3.5);
    down << QPointF(1.2, 4.5) << QPointF(8.8, 4.5) << QPointF(5, 7.8);
    p.drawPolygon(up);
    p.drawPolygon(down);
}

void volumeChannel(QImage& image)
{
    Pen p(&image);
    const int w = image.width();
    const int h = image.height();
    QPolygonF wedge;
    // The wedge has no height at the left and full height at the right, so it grows with the
    // position along the channel.
    wedge << QPointF(0.5, h - 0.5) << QPointF(w - 0.5, h - 0.5) << QPointF(w - 0.5, 0.5);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, kGreen);
    // The gradient follows the image width, so a 100-pixel channel is yellow at x = 60 and red at
    // its right end.
    g.setColorAt(0.6, QColor(240, 210, 40));
    g.setColorAt(1, kRed);
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(g);
    p.drawPolygon(wedge);
}

} // namespace tvskin::art
