/*
 * Paints the demo's images in memory with QPainter. productPicture() lays down a gradient, a
 * shadow and a default outline pen, hands the painter to the drawing function for the motif, and
 * adds a border last. Those functions use fixed coordinates on the 200 by 150 canvas, start from
 * the pen they are given, and paint from back to front, so the order of their calls decides what
 * covers what. The page tile and the status banners are separate, smaller images.
 */
#include "DemoPictures.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace tvs::demo
{

namespace
{

void drawTeapot(QPainter& p, const QColor& c)
{
    p.setBrush(c);
    p.drawEllipse(QRectF(60, 55, 80, 60));
    p.drawRoundedRect(QRectF(85, 45, 30, 14), 5, 5);
    QPainterPath spout;
    spout.moveTo(135, 85);
    spout.cubicTo(155, 80, 160, 60, 172, 55);
    spout.lineTo(176, 62);
    spout.cubicTo(165, 70, 160, 95, 135, 100);
    p.drawPath(spout);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.darker(140), 7));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 90 and spanning 180 degrees gives the left half of the circle, the handle.
    p.drawArc(QRectF(38, 65, 35, 35), 90 * 16, 180 * 16);
    p.setPen(QPen(QColor(255, 255, 255, 170), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(70, 63, 50, 40), 100 * 16, 60 * 16);
}

void drawClock(QPainter& p, const QColor& c)
{
    p.setBrush(c);
    p.drawEllipse(QPointF(100, 75), 55, 55);
    p.setBrush(QColor(250, 246, 232));
    p.drawEllipse(QPointF(100, 75), 45, 45);
    p.setPen(QPen(c.darker(150), 3));
    for (int h = 0; h < 12; ++h) {
        // Hour marks are 30 degrees apart, measured from twelve. The cosine is subtracted because
        // y grows downwards: h = 3 gives a mark from (138, 75) to (143, 75).
        const qreal a = h * M_PI / 6;
        p.drawLine(QPointF(100 + 38 * qSin(a), 75 - 38 * qCos(a)),
                   QPointF(100 + 43 * qSin(a), 75 - 43 * qCos(a)));
    }
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(100, 75), QPointF(100, 45));
    p.drawLine(QPointF(100, 75), QPointF(122, 85));
}

void drawBooks(QPainter& p, const QColor& c)
{
    const QColor colours[] = {c, c.lighter(140), c.darker(130), c.lighter(115), c.darker(160)};
    qreal x = 45;
    for (int i = 0; i < 5; ++i) {
        // The remainders vary the sizes without random numbers, so the picture is the same on each
        // run. The widths come out as 16, 23, 20, 17 and 24, and with gaps of 3 the last book ends
        // at x = 157, within the shelf that runs from 35 to 165.
        const qreal w = 16 + (i * 7) % 10, h = 70 + (i * 13) % 30;
        p.setBrush(colours[i]);
        p.drawRect(QRectF(x, 125 - h, w, h));
        p.setPen(QPen(QColor(255, 255, 255, 160), 2));
        p.drawLine(QPointF(x + 3, 135 - h), QPointF(x + w - 3, 135 - h));
        // The white stripe changed the pen; the outline pen is put back for the next book.
        p.setPen(QPen(c.darker(200), 1.5));
        x += w + 3;
    }
    p.setBrush(c.darker(120));
    p.drawRect(QRectF(35, 125, 130, 8));
}

void drawCamera(QPainter& p, const QColor& c)
{
    p.setBrush(c);
    p.drawRoundedRect(QRectF(45, 50, 110, 70), 10, 10);
    p.drawRect(QRectF(60, 40, 30, 12));
    p.setBrush(QColor(40, 40, 50));
    p.drawEllipse(QPointF(100, 85), 27, 27);
    p.setBrush(QColor(90, 120, 170));
    p.drawEllipse(QPointF(100, 85), 16, 16);
    // A small white spot up and to the left of the lens centre serves as its reflection, so it has
    // to come after both lens circles.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(94, 79), 4, 4);
    p.setBrush(QColor(230, 200, 80));
    p.drawRect(QRectF(130, 57, 14, 8));
}

void drawPlant(QPainter& p, const QColor& c)
{
    p.setBrush(c);
    for (int i = 0; i < 7; ++i) {
        // Saving and restoring around each leaf keeps the rotations from adding up. The angles run
        // from -75 to 75 degrees in steps of 25, with i = 3 upright.
        p.save();
        p.translate(100, 85);
        p.rotate(-75 + i * 25);
        p.drawEllipse(QRectF(-9, -60, 18, 55));
        p.restore();
    }
    p.setBrush(QColor(190, 100, 60));
    QPainterPath pot;
    pot.moveTo(70, 85);
    pot.lineTo(130, 85);
    pot.lineTo(120, 135);
    pot.lineTo(80, 135);
    pot.closeSubpath();
    p.drawPath(pot);
}

void drawLamp(QPainter& p, const QColor& c)
{
    // The translucent glow goes first and without an outline, so the shade and the stem lie on top
    // of it. The pen must then be set again for the shade.
    p.setBrush(QColor(255, 240, 170, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(100, 70), 60, 35);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(c);
    QPainterPath shade;
    shade.moveTo(75, 25);
    shade.lineTo(125, 25);
    shade.lineTo(145, 70);
    shade.lineTo(55, 70);
    shade.closeSubpath();
    p.drawPath(shade);
    p.setPen(QPen(QColor(90, 80, 60), 5));
    p.drawLine(QPointF(100, 70), QPointF(100, 128));
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(90, 80, 60));
    p.drawEllipse(QRectF(70, 124, 60, 12));
}

void drawGuitar(QPainter& p, const QColor& c)
{
    p.save();
    // From here the origin is the middle of the canvas, and the negative angle turns the guitar
    // counter-clockwise, so the neck leans left.
    p.translate(100, 75);
    p.rotate(-35);
    p.setBrush(QColor(80, 50, 30));
    p.drawRect(QRectF(-6, -80, 12, 70));
    p.drawRoundedRect(QRectF(-9, -92, 18, 16), 3, 3);
    p.setBrush(c);
    p.drawEllipse(QRectF(-30, -20, 60, 50));
    p.drawEllipse(QRectF(-36, 15, 72, 55));
    p.setBrush(QColor(40, 25, 15));
    p.drawEllipse(QPointF(0, 18), 11, 11);
    p.setPen(QPen(QColor(230, 230, 230), 1));
    for (int s = -4; s <= 4; s += 2)
        p.drawLine(QPointF(s, -88), QPointF(s, 50));
    // Brings back the unrotated coordinates; otherwise the border that productPicture() draws
    // afterwards would be tilted.
    p.restore();
}

void drawChair(QPainter& p, const QColor& c)
{
    // The thick pen is for the legs and posts; the seat and back slats are painted over them with
    // a thin outline.
    p.setPen(QPen(c.darker(130), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(70, 25), QPointF(70, 135));
    p.drawLine(QPointF(120, 25), QPointF(120, 75));
    p.drawLine(QPointF(75, 80), QPointF(75, 135));
    p.drawLine(QPointF(135, 80), QPointF(135, 135));
    p.setPen(QPen(QColor(60, 40, 20), 1.5));
    p.setBrush(c);
    p.drawRect(QRectF(70, 30, 50, 12));
    p.drawRect(QRectF(70, 50, 50, 8));
    p.drawRoundedRect(QRectF(62, 72, 80, 12), 4, 4);
}

void drawTable(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(140), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(45, 70), QPointF(40, 135));
    p.drawLine(QPointF(155, 70), QPointF(160, 135));
    // The inner legs end at y = 120 and the outer ones at 135, which makes them look further away.
    // All four are drawn before the top, which hides their upper ends.
    p.drawLine(QPointF(70, 70), QPointF(72, 120));
    p.drawLine(QPointF(130, 70), QPointF(128, 120));
    p.setPen(QPen(QColor(60, 40, 20), 1.5));
    p.setBrush(c);
    QPainterPath top;
    top.moveTo(55, 50);
    top.lineTo(145, 50);
    top.lineTo(175, 68);
    top.lineTo(25, 68);
    top.closeSubpath();
    p.drawPath(top);
    p.drawRect(QRectF(25, 68, 150, 7));
}

void drawBicycle(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 40, 40), 6));
    p.drawEllipse(QPointF(55, 100), 32, 32);
    p.drawEllipse(QPointF(145, 100), 32, 32);
    p.setPen(QPen(c, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath frame;
    frame.moveTo(55, 100);
    frame.lineTo(90, 100);
    frame.lineTo(135, 60);
    frame.lineTo(80, 60);
    frame.lineTo(55, 100);
    // Each moveTo begins a separate stroke in the same path: first the seat tube, then the fork
    // down to the front wheel's centre. The empty brush set above keeps the path from being
    // filled.
    frame.moveTo(80, 60);
    frame.lineTo(90, 100);
    frame.moveTo(135, 60);
    frame.lineTo(145, 100);
    p.drawPath(frame);
    p.setPen(QPen(QColor(40, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(76, 50), QPointF(92, 50));
    p.drawLine(QPointF(135, 60), QPointF(130, 42));
    p.drawLine(QPointF(124, 42), QPointF(140, 42));
}

} // namespace

QImage productPicture(Motif motif, QRgb colour)
{
    // A new QImage has undefined pixels, so the gradient fill below must cover the whole rectangle
    // before anything else is painted.
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    const QColor c = QColor::fromRgb(colour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0, QColor(252, 250, 244));
    sky.setColorAt(1, c.lighter(185));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawEllipse(QPointF(100, 138), 70, 8);
    // This is the outline pen that the motif functions inherit; several of them draw their first
    // shapes without setting one.
    p.setPen(QPen(c.darker(200), 1.5));
    switch (motif) {
    case Motif::Teapot:
        drawTeapot(p, c);
        break;
    case Motif::Clock:
        drawClock(p, c);
        break;
    case Motif::Books:
        drawBooks(p, c);
        break;
    case Motif::Camera:
        drawCamera(p, c);
        break;
    case Motif::Plant:
        drawPlant(p, c);
        break;
    case Motif::Lamp:
        drawLamp(p, c);
        break;
    case Motif::Guitar:
        drawGuitar(p, c);
        break;
    case Motif::Chair:
        drawChair(p, c);
        break;
    case Motif::Table:
        drawTable(p, c);
        break;
    case Motif::Bicycle:
        drawBicycle(p, c);
        break;
    }
    p.setPen(QPen(c.darker(150), 2));
    p.setBrush(Qt::NoBrush);
    // Pulled in by one pixel on each side, so that the two-pixel pen is not cut off at the image
    // edge.
    p.drawRect(image.rect().adjusted(1, 1, -1, -1));
    return image;
}

QImage pageBackground()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(247, 244, 236));
    QPainter p(&image);
    p.setPen(QColor(236, 230, 216));
    // The tile is 64 pixels wide and the lines are 8 apart, so the diagonals join up when tiles
    // are set side by side. Starting at -64 fills the lower left half, which lines starting at 0
    // would miss.
    for (int i = -64; i < 64; i += 8)
        p.drawLine(i, 0, i + 64, 64);
    return image;
}

QImage statusBanner(int status)
{
    static const char* const captions[4] = {"TO BUY", "FOR SALE", "BUY/SWAP", "SALE/SWAP"};
    static const QRgb colours[4] = {0xff2f6db5, 0xff2e8b57, 0xffb5782f, 0xff8b3a8b};
    // Values outside the range take the nearest banner: -1 becomes 0 and 7 becomes 3, so the array
    // lookups stay in bounds.
    const int s = qBound(0, status, 3);
    QImage image(94, 25, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(colours[s]));
    p.drawRoundedRect(QRectF(1, 1, 92, 23), 8, 8);
    // The cast also gives null when there is no application object at all; the coloured pill is
    // then returned without text.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 94, 25), Qt::AlignCenter, QLatin1String(captions[s]));
    }
    return image;
}

} // namespace tvs::demo
