// The labels of the skin module: status pills, stamps and message pictures.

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

// ---- labels -------------------------------------------------------------------------

const char* const kStatusTexts[] = {"To Buy", "For Sale", "Buy/Swap", "Sale/Swap"};
// Runs parallel to kStatusTexts: entry i here is the face colour for text i there, so both arrays
// must keep the same length and order.
const QColor kStatusColours[] = {QColor(38, 104, 200), QColor(28, 146, 72), QColor(128, 72, 176),
                                 QColor(222, 116, 20)};

// status indexes both tables without a range check, so callers must pass 0 to 3. The pill fills
// the whole image, so the image size sets its shape.
void statusPill(QImage& image, int status, int pixels)
{
    Pen p(&image);
    // The half-pixel inset centres the 1-wide outline on the outermost pixels: a 60 by 16 image
    // gives edges at 0.5 and 59.5, and at 0.5 and 15.5.
    const QRectF r(0.5, 0.5, image.width() - 1.0, image.height() - 1.0);
    const QColor c = kStatusColours[status];
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(145));
    g.setColorAt(0.5, c);
    g.setColorAt(1, c.darker(135));
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(g);
    // Half the height makes both ends full half circles; a 16-high image gives a rectangle 15 high
    // and a radius of 7.5.
    const double radius = r.height() / 2;
    p.drawRoundedRect(r, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 55));
    // The translucent gloss covers the upper part of the face and must come before the text, or it
    // would veil the letters.
    p.drawRoundedRect(QRectF(r.left() + 3, r.top() + 1.2, r.width() - 6, r.height() * 0.38),
                      radius * 0.6, radius * 0.6);
    p.setFont(font(pixels, true, true));
    p.setPen(QColor(0, 0, 0, 90));
    // The dark copy goes first and slightly down and right, so the white copy on top leaves a thin
    // shadow.
    p.drawText(r.translated(0.6, 0.8), Qt::AlignCenter, QLatin1String(kStatusTexts[status]));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QLatin1String(kStatusTexts[status]));
}

// Glyph 0 draws pages, 1 a product list, and other values the ID card. The label gets the space
// right of the glyph, so the image must be wider than 24 pixels.
void stamp(QImage& image, const QColor& colour, const QString& label, int glyph)
{
    Pen p(&image);
    const int w = image.width();
    const int h = image.height();
    // The stamp: paper with perforated edges, a coloured face with a glyph and a word.
    QPainterPath paper;
    paper.addRect(QRectF(0, 0, w, h));
    QPainterPath holes;
    // The circles are centred on the paper's edge, so half of each cuts into it as a round notch.
    // Centres run 3.5, 7.5, 11.5 and so on, 4 apart.
    for (double x = 3.5; x < w; x += 4) {
        holes.addEllipse(QPointF(x, 0), 1.3, 1.3);
        holes.addEllipse(QPointF(x, h), 1.3, 1.3);
    }
    for (double y = 3.5; y < h; y += 4) {
        holes.addEllipse(QPointF(0, y), 1.3, 1.3);
        holes.addEllipse(QPointF(w, y), 1.3, 1.3);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 248, 240));
    // Subtracting the holes leaves those spots unpainted, so whatever the image held before shows
    // through.
    p.drawPath(paper.subtracted(holes));
    // The inset of 3 clears the notches, which reach 1.3 in, and leaves a paper border around the
    // face.
    const QRectF face(3, 3, w - 6, h - 6);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(125));
    p.setPen(QPen(colour.darker(170), 0.8));
    p.setBrush(g);
    p.drawRect(face);
    // The shift serves the glyph alone; the restore below puts the label back into image
    // coordinates.
    p.save();
    p.translate(5.5, 6.5);
    if (glyph == 0) { // pages
        page(p, QRectF(0.5, 0.5, 10, 13), true);
    } else if (glyph == 1) { // product list
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 0.5, 11, 13));
        for (int i = 0; i < 4; ++i) {
            p.setPen(QPen(colour.darker(140), 1.1));
            p.drawLine(QPointF(2.5, 3 + i * 3), QPointF(9.5, 3 + i * 3));
        }
    } else { // ID card
        p.setPen(QPen(kInk, 0.8));
        p.setBrush(QColor(255, 246, 214));
        p.drawRoundedRect(QRectF(0.5, 2.5, 13, 10), 1.4, 1.4);
        p.setPen(Qt::NoPen);
        p.setBrush(colour.darker(150));
        p.drawEllipse(QPointF(4.2, 6), 1.7, 1.7);
        // Qt counts these angles in sixteenths of a degree, so this is the upper half of the
        // ellipse, closed by a flat chord: the shoulders under the head.
        p.drawChord(QRectF(1.6, 8.2, 5.2, 4.6), 0, 180 * 16);
        p.setPen(QPen(kInk, 0.8));
        p.drawLine(QPointF(8, 6), QPointF(12, 6));
        p.drawLine(QPointF(8, 8.5), QPointF(12, 8.5));
    }
    p.restore();
    p.setFont(font(10, true));
    p.setPen(QColor(0, 0, 0, 100));
    // The card, the widest glyph drawn here, ends at 5.5 + 13.5 = 19, so text starting at 21 stays
    // clear of it. The right end, w - 3, is the face's right edge.
    const QRectF text(21, 3, w - 24, h - 6);
    p.drawText(text.translated(0.6, 0.7), Qt::AlignCenter, label);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignCenter, label);
}

// voice picks the sound bars or text lines, fresh the bright colours and the badge or tick.
// Coordinates are fixed, and the badge reaches x = 42.5, so a narrower image would cut it off.
void messageImage(QImage& image, bool voice, bool fresh)
{
    Pen p(&image);
    const QColor paper = fresh ? QColor(255, 240, 170) : QColor(236, 236, 232);
    const QColor line = fresh ? kInk : QColor(120, 124, 130);
    // A fresh envelope spans y 2.5 to 13.5, a read one 5.5 to 14.5. The lower top leaves room for
    // the letter lines drawn at 3.4 and 5.4.
    envelope(p, QRectF(1.5, fresh ? 2.5 : 5.5, 18, 11 - (fresh ? 0 : 2)), paper, line, !fresh);
    if (voice) { // a note of sound on the envelope
        p.setPen(QPen(fresh ? kTeal.darker(120) : QColor(110, 120, 125), 1.3, Qt::SolidLine,
                      Qt::RoundCap));
        const double base = fresh ? 11 : 12;
        // Each bar rises from base by its height; the fourth, on a fresh message, runs from 11 up
        // to 6.8.
        const double heights[] = {1.5, 3.5, 2.2, 4.2, 1.8};
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(6.5 + i * 2, base - heights[i]), QPointF(6.5 + i * 2, base));
    } else if (fresh) {
        p.setPen(QPen(QColor(150, 110, 40), 0.9));
        p.drawLine(QPointF(7, 9.5), QPointF(14, 9.5));
        p.drawLine(QPointF(7, 11.5), QPointF(12, 11.5));
    } else {
        p.setPen(QPen(QColor(120, 124, 130), 0.9));
        p.drawLine(QPointF(5.5, 3.4), QPointF(15.5, 3.4));
        p.drawLine(QPointF(5.5, 5.4), QPointF(13.5, 5.4));
    }
    if (fresh) {
        const QRectF badge(22.5, 2.5, 20, 11);
        p.setPen(QPen(kRed.darker(150), 0.8));
        p.setBrush(kRed);
        p.drawRoundedRect(badge, 3, 3);
        p.setFont(font(8, true, true));
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("NEW"));
    } else {
        p.setPen(QPen(QColor(60, 150, 80), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // drawPath fills open paths too, so without this a brush left from earlier drawing would
        // fill the angle of the tick.
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(26, 8.5);
        tick.lineTo(29, 11.5);
        tick.lineTo(35, 4.5);
        p.drawPath(tick);
    }
}

} // namespace tvskin::art
