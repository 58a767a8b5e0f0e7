// The pictures of the product list editor.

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

// The editor's command pictures, each in a square of `size` pixels at `at`: 0 New (a blank
// page with a spark), 1 Properties (a written page and a pencil), 2 Delete (a red cross over
// a page), 3 Synchronize (two arrows round a globe).
void editorCommand(QPainter& p, int which, const QPointF& at, double size)
{
    p.save();
    p.translate(at);
    p.scale(size / 13.0, size / 13.0);
    switch (which) {
    case 0:
        page(p, QRectF(1.5, 0.5, 9, 12), false);
        p.setPen(QPen(kAmber.darker(110), 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.5, 7), QPointF(10.5, 12.4));
        p.drawLine(QPointF(7.8, 9.7), QPointF(13.2, 9.7));
        break;
    case 1:
        page(p, QRectF(0.5, 0.5, 9, 12), true);
        p.setPen(QPen(kNavy, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 11.5), QPointF(12, 4.5));
        p.setPen(QPen(kAmber, 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.5, 10.4), QPointF(11.5, 5));
        break;
    case 2:
        page(p, QRectF(0.5, 0.5, 9, 12), true);
        p.setPen(QPen(kRed, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(12, 12));
        p.drawLine(QPointF(12, 5.5), QPointF(5.5, 12));
        break;
    default: {
        QRadialGradient globe(QPointF(5.5, 5.5), 6);
        globe.setColorAt(0, kBlue.lighter(150));
        globe.setColorAt(1, kBlue.darker(110));
        p.setPen(QPen(kNavy, 0.8));
        p.setBrush(globe);
        p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kGreen.darker(120), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(0.8, 0.8, 11.4, 11.4), 30 * 16, 120 * 16);
        p.drawArc(QRectF(0.8, 0.8, 11.4, 11.4), 210 * 16, 120 * 16);
        arrow(p, QPointF(3.2, 2.4), QPointF(1.6, 4.4), kGreen.darker(120));
        arrow(p, QPointF(9.8, 10.6), QPointF(11.4, 8.6), kGreen.darker(120));
        break;
    }
    }
    p.restore();
}

// The toolbar strip of the editor: four 21 by 20 pictures side by side.
void editorToolbar(QImage& image)
{
    Pen p(&image);
    for (int c = 0; c < 4; ++c)
        editorCommand(p, c, QPointF(c * 21 + 2.5, 2), 16);
}

// The face of the sheet's category button: a small tree of entries.
void categoryFace(QImage& image)
{
    Pen p(&image);
    p.setPen(QPen(kSteel.darker(130), 0.9));
    p.drawLine(QPointF(4, 5), QPointF(4, 13));
    p.drawLine(QPointF(4, 9), QPointF(7, 9));
    p.drawLine(QPointF(4, 13), QPointF(7, 13));
    p.setPen(QPen(kNavy, 0.8));
    p.setBrush(kAmber);
    p.drawRect(QRectF(1.5, 1.5, 6, 4));
    p.setBrush(kGreen);
    p.drawRect(QRectF(7.5, 7.5, 7, 3));
    p.drawRect(QRectF(7.5, 11.5, 7, 3));
}

// The split bar's pattern while it is dragged: a fine checker.
void splitPattern(QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? QColor(64, 64, 64) : QColor(192, 192, 192));
}

} // namespace tvskin::art
