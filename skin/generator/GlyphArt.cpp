// The small glyphs of the skin module and the pictures of its popup menus.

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

// ---- small glyphs on 13 by 13 -------------------------------------------------------

void envelope(QPainter& p, const QRectF& r, const QColor& paper, const QColor& line, bool open)
{
    p.setPen(QPen(line, 1));
    p.setBrush(paper);
    // The raised flap reaches 45% of the height above the rectangle, 3.6 for one 8 high, so an
    // open envelope needs that room on top.
    if (open) {
        QPainterPath flap;
        flap.moveTo(r.left(), r.top());
        flap.lineTo(r.center().x(), r.top() - r.height() * 0.45);
        flap.lineTo(r.right(), r.top());
        p.drawPath(flap);
    }
    // Drawn after the flap so that its top edge closes the flap, whose path is left open at the
    // base.
    p.drawRect(r);
    QPainterPath v;
    v.moveTo(r.topLeft());
    // The fold dips past the middle when closed and stays shallower when open, where the flap no
    // longer covers the front.
    v.lineTo(r.center().x(), r.top() + r.height() * (open ? 0.35 : 0.55));
    v.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
}

// Draws a shaded ball around its centre, then the grid over it. The gradient's centre is moved up
// and left by 0.35 of the radius, which puts the light there.
void globe(QPainter& p, const QPointF& c, double r)
{
    QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.35), r * 1.3);
    g.setColorAt(0, QColor(150, 205, 255));
    g.setColorAt(1, QColor(30, 100, 190));
    p.setPen(QPen(QColor(20, 60, 130), 0.9));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(235, 245, 255, 200), 0.7));
    p.setBrush(Qt::NoBrush);
    // A narrow ellipse of full height passes for the curved meridians; the two straight lines are
    // the equator and the middle one.
    p.drawEllipse(c, r * 0.42, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

// Drawn in its own units, 10 wide and about 13.4 high, hanging from the middle of its top edge.
// The scale applies to the pen widths too: at 0.88 from y 0.3 the foot lies near 12.1.
void microphone(QPainter& p, const QPointF& top, double scale, const QColor& body)
{
    p.save();
    p.translate(top);
    p.scale(scale, scale);
    QLinearGradient g(QPointF(-3, 0), QPointF(3, 0));
    g.setColorAt(0, body.lighter(160));
    g.setColorAt(0.5, body);
    g.setColorAt(1, body.darker(170));
    p.setPen(QPen(body.darker(220), 0.9));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(-3, 0, 6, 9), 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 120), 0.6));
    for (double y : {2.5, 4.5, 6.5})
        p.drawLine(QPointF(-1.8, y), QPointF(1.8, y));
    p.setPen(QPen(QColor(80, 86, 96), 1.1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath holder;
    holder.moveTo(-5, 4.5);
    // The control points lie at 12.5, but the curve itself only sinks to 10.5, just above where
    // the stem begins.
    holder.cubicTo(-5, 12.5, 5, 12.5, 5, 4.5);
    p.drawPath(holder);
    p.drawLine(QPointF(0, 10.6), QPointF(0, 13));
    p.drawLine(QPointF(-3, 13.4), QPointF(3, 13.4));
    p.restore();
}

// Unlike the microphone it has no scale: the body is 8 wide and the waves reach about 18 to the
// right of the given point.
void speaker(QPainter& p, const QPointF& at, const QColor& body, bool waves)
{
    p.save();
    p.translate(at);
    QPainterPath s;
    s.moveTo(0, 4.5);
    s.lineTo(3.5, 4.5);
    s.lineTo(8, 0.5);
    s.lineTo(8, 14.5);
    s.lineTo(3.5, 10.5);
    s.lineTo(0, 10.5);
    s.closeSubpath();
    QLinearGradient g(QPointF(0, 0), QPointF(0, 15));
    g.setColorAt(0, body.lighter(150));
    g.setColorAt(1, body.darker(150));
    p.setPen(QPen(body.darker(230), 0.9));
    p.setBrush(g);
    p.drawPath(s);
    if (waves) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(body, 1.2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            // The radii are 3, 5.6 and 8.2. The rectangle is shifted by the radius so that the
            // arcs share the centre (10, 7.5); angles count in sixteenths of a degree, from 45
            // below to 45 above the horizontal.
            const double r = 3 + i * 2.6;
            p.drawArc(QRectF(8 - r + 2, 7.5 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        }
    }
    p.restore();
}

// The pale line goes first and is wider, leaving a rim of 0.7 on both sides that sets the red off
// from the picture beneath.
void slash(QPainter& p, const QPointF& a, const QPointF& b)
{
    p.setPen(QPen(QColor(255, 255, 255, 200), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
}

// Uses fixed coordinates on the 13 by 13 square, so placing or resizing it is up to the painter's
// transform.
void house(QPainter& p)
{
    QPainterPath roof;
    roof.moveTo(0.8, 6.5);
    roof.lineTo(6.5, 1);
    roof.lineTo(12.2, 6.5);
    p.setPen(QPen(kRed.darker(130), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roof);
    p.setPen(QPen(kInk, 0.9));
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 6, 8, 6.2));
    p.setBrush(kAmber.darker(130));
    p.drawRect(QRectF(5.5, 8.4, 2.4, 3.8));
}

void page(QPainter& p, const QRectF& r, bool lines)
{
    // The folded corner is cut from the width alone, about 3 for a page 9 wide, and the written
    // lines start below it.
    const double fold = r.width() * 0.34;
    QPainterPath d;
    d.moveTo(r.topLeft());
    d.lineTo(r.right() - fold, r.top());
    d.lineTo(r.right(), r.top() + fold);
    d.lineTo(r.bottomRight());
    d.lineTo(r.bottomLeft());
    d.closeSubpath();
    p.setPen(QPen(kInk, 0.9));
    p.setBrush(Qt::white);
    p.drawPath(d);
    QPainterPath f;
    // Only the two inner edges are stroked here; the slanted one is already there from the outline
    // of the page.
    f.moveTo(r.right() - fold, r.top());
    f.lineTo(r.right() - fold, r.top() + fold);
    f.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(215, 220, 230));
    p.drawPath(f);
    if (lines) {
        p.setPen(QPen(QColor(110, 130, 170), 0.8));
        // For a page 12 high and 9 wide starting at 0.5 this gives four lines, at about 5.2, 7.2,
        // 9.2 and 11.2.
        for (double y = r.top() + fold + 1.6; y < r.bottom() - 1; y += 2)
            p.drawLine(QPointF(r.left() + 1.6, y), QPointF(r.right() - 1.6, y));
    }
}

void bubble(QPainter& p, const QRectF& r, const QColor& fill, bool tailLeft, Qt::PenStyle style)
{
    QPainterPath b;
    b.addRoundedRect(r, r.height() * 0.45, r.height() * 0.45);
    QPainterPath tail;
    const double x = tailLeft ? r.left() + r.width() * 0.25 : r.right() - r.width() * 0.25;
    // The tail starts 0.8 inside the body so that the two shapes overlap and unite into one
    // outline without a seam. Its tip hangs 2.4 below the rectangle, which callers must leave
    // free.
    tail.moveTo(x - 1.4, r.bottom() - 0.8);
    tail.lineTo(x + (tailLeft ? -2.0 : 2.0), r.bottom() + 2.4);
    tail.lineTo(x + 1.4, r.bottom() - 0.8);
    tail.closeSubpath();
    p.setPen(QPen(fill.darker(190), 0.9, style));
    p.setBrush(fill);
    p.drawPath(b.united(tail));
}

// The two points must differ, since their distance is the divisor that gives the direction.
void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    QPolygonF head;
    // The tip goes 1.2 past the end point. An arrow from (7.4, 10.4) to (11.6, 10.4) has its tip
    // at x 12.8 and its rear corners at x 9.2, 2.4 above and below the line.
    head << to + d * 1.2 << to - d * 2.4 + n * 2.4 << to - d * 2.4 - n * 2.4;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// Picks the picture by exact, case-sensitive name and draws it on a 13 by 13 square at the
// painter's origin. An unknown name draws nothing. Pen, brush and font are not restored
// afterwards.
void popupGlyph(QPainter& p, const QString& name)
{
    if (name == QLatin1String("POP_MEM1")) { // view ID: a card with a face
        p.setPen(QPen(kNavy, 0.9));
        p.setBrush(QColor(255, 244, 205));
        p.drawRoundedRect(QRectF(0.5, 2.5, 12, 8.5), 1.3, 1.3);
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(3.7, 5.3), 1.5, 1.5);
        // Half a turn from 0 keeps the upper half of the ellipse, which makes the shoulders under
        // the head.
        p.drawChord(QRectF(1.4, 7, 4.6, 4.2), 0, 180 * 16);
        p.setPen(QPen(kNavy, 0.9));
        p.drawLine(QPointF(7, 5), QPointF(11, 5));
        p.drawLine(QPointF(7, 7), QPointF(11, 7));
        p.drawLine(QPointF(7, 9), QPointF(10, 9));
    } else if (name == QLatin1String("POP_MEM2")) { // product list
        p.setPen(QPen(kInk, 0.9));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(0.5, 0.5, 12, 12));
        for (int i = 0; i < 3; ++i) {
            const double y = 3 + i * 3.4;
            p.setPen(Qt::NoPen);
            p.setBrush(kAmber.darker(115));
            p.drawRect(QRectF(2, y - 1, 2.2, 2.2));
            p.setPen(QPen(kNavy, 1));
            p.drawLine(QPointF(5.5, y), QPointF(10.8, y));
        }
    } else if (name == QLatin1String("POP_MEM3")) { // chat
        bubble(p, QRectF(0.5, 0.8, 8.6, 6), QColor(120, 185, 250), true, Qt::SolidLine);
        // Drawn second so that it overlaps the first bubble, with its tail on the other side.
        bubble(p, QRectF(4, 4.6, 8.5, 5.6), QColor(140, 215, 120), false, Qt::SolidLine);
    } else if (name == QLatin1String("POP_MEM4")) { // whisper: a faint bubble of dots
        bubble(p, QRectF(0.6, 2, 11.8, 7.2), QColor(222, 230, 255), true, Qt::DotLine);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        for (double x : {3.6, 6.5, 9.4})
            p.drawEllipse(QPointF(x, 5.6), 1.05, 1.05);
    } else if (name == QLatin1String("POP_MEM5")) { // voice chat
        microphone(p, QPointF(6.5, 0.3), 0.88, kNavy);
    } else if (name == QLatin1String("POP_MEM6")) { // send a site
        globe(p, QPointF(5.2, 6.2), 4.7);
        arrow(p, QPointF(7.4, 10.4), QPointF(11.6, 10.4), kGreen.darker(120));
    } else if (name == QLatin1String("POP_MEM7")) { // the fellow's default site
        page(p, QRectF(0.5, 0.5, 9, 12), true);
        // Comes after the page because it covers the lower right corner; with radius 3.4 it ends
        // at 12.4, inside the square.
        globe(p, QPointF(9, 9), 3.4);
    } else if (name == QLatin1String("POP_MEM8")) { // message
        envelope(p, QRectF(0.5, 3, 12, 8), QColor(255, 248, 220), kInk, false);
    } else if (name == QLatin1String("POP_MEM9")) { // e-mail
        envelope(p, QRectF(0.5, 3, 12, 8), QColor(225, 238, 255), kInk, false);
        p.setPen(QPen(kBlue.darker(130), 1.1));
        p.setBrush(Qt::NoBrush);
        p.setFont(font(9, true));
        p.drawText(QRectF(3, 4, 10, 9), Qt::AlignCenter, QStringLiteral("@"));
    } else if (name == QLatin1String("POP_MEM10")) { // home page
        house(p);
    } else if (name == QLatin1String("EDITOR_Hi2")) { // view the product's page
        // The handle goes first: its inner end lies within the lens, which is painted over it.
        p.setPen(QPen(QColor(110, 80, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(11.8, 11.8));
        QRadialGradient lens(QPointF(4, 4), 5);
        lens.setColorAt(0, QColor(235, 248, 255));
        lens.setColorAt(1, QColor(150, 200, 240));
        p.setPen(QPen(kNavy, 1.2));
        p.setBrush(lens);
        p.drawEllipse(QPointF(5.2, 5.2), 4.1, 4.1);
    } else if (name == QLatin1String("Sort1") || name == QLatin1String("Sort2")) {
        const bool up = name == QLatin1String("Sort1");
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        for (int i = 0; i < 3; ++i) {
            // Sort1 gets bars of 3, 5.5 and 8 from top to bottom, Sort2 the same lengths reversed,
            // and the arrow beside them points up or down to match.
            const double len = up ? 3 + i * 2.5 : 8 - i * 2.5;
            p.drawRect(QRectF(0.5, 1.5 + i * 4, len, 2.2));
        }
        if (up)
            arrow(p, QPointF(10.5, 12), QPointF(10.5, 2.6), kNavy);
        else
            arrow(p, QPointF(10.5, 1), QPointF(10.5, 10.4), kNavy);
    } else if (name == QLatin1String("Sort3")) { // show all: an open eye
        QPainterPath eye;
        eye.moveTo(0.5, 6.5);
        // A quadratic curve goes only halfway to its control point, so the eye spans 3 to 10 in
        // height and the iris, 4.1 to 8.9, fits inside.
        eye.quadTo(6.5, -0.5, 12.5, 6.5);
        eye.quadTo(6.5, 13.5, 0.5, 6.5);
        p.setPen(QPen(kNavy, 1));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(6.5, 6.5), 2.4, 2.4);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(6.5, 6.5), 1, 1);
    } else if (name == QLatin1String("Sort4")) { // filter: a funnel
        QPainterPath f;
        f.moveTo(0.5, 1.5);
        f.lineTo(12.5, 1.5);
        f.lineTo(8, 7);
        f.lineTo(8, 11.8);
        f.lineTo(5, 10.2);
        f.lineTo(5, 7);
        f.closeSubpath();
        // The shading runs from left to right across the whole square, so the funnel looks round.
        QLinearGradient g(QPointF(0, 0), QPointF(13, 0));
        g.setColorAt(0, kAmber.lighter(130));
        g.setColorAt(1, kAmber.darker(140));
        p.setPen(QPen(kInk, 0.9));
        p.setBrush(g);
        p.drawPath(f);
    }
}

} // namespace tvskin::art
