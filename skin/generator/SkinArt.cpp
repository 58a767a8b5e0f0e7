#include "SkinArt.h"

#include "ArtKit.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace tvskin
{

namespace
{

// Turns a drawing on transparency into an opaque picture whose transparent parts are the
// key colour; soft edges are settled over `under`, the colour the picture mostly lands on.
QImage flattenOnKey(const QImage& drawn, const QColor& key, const QColor& under)
{
    QImage out(drawn.size(), QImage::Format_RGB32);
    const QImage src = drawn.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = key.rgb();
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int a = qAlpha(in[x]);
            if (a < 48) {
                o[x] = k;
                continue;
            }
            auto mix = [a](int c, int u) { return (c * a + u * (255 - a)) / 255; };
            QRgb c = qRgb(mix(qRed(in[x]), under.red()), mix(qGreen(in[x]), under.green()),
                          mix(qBlue(in[x]), under.blue()));
            if ((c | 0xff000000u) == k) // a drawn pixel never reads as transparent
                c = qRgb(qRed(c) ^ 1, qGreen(c), qBlue(c));
            o[x] = c | 0xff000000u;
        }
    }
    return out;
}

// ---- lamps --------------------------------------------------------------------------

void lamp(QImage& image, const QColor& colour, bool lit)
{
    Pen p(&image);
    const QRectF r(0.5, 0.5, image.width() - 1.0, image.height() - 1.0);
    QLinearGradient bezel(r.topLeft(), r.bottomRight());
    bezel.setColorAt(0, QColor(96, 100, 110));
    bezel.setColorAt(1, QColor(236, 238, 242));
    p.setPen(QPen(QColor(70, 74, 84), 0.8));
    p.setBrush(bezel);
    p.drawEllipse(r);

    const QRectF glass = r.adjusted(2.2, 2.2, -2.2, -2.2);
    const QPointF c = glass.center();
    QRadialGradient g(c + QPointF(-1.2, -1.4), glass.width() * 0.62);
    if (lit) {
        g.setColorAt(0, colour.lighter(175));
        g.setColorAt(0.45, colour);
        g.setColorAt(1, colour.darker(170));
    } else {
        const QColor off = QColor::fromHsv(colour.hsvHue(), colour.hsvSaturation() / 3, 95);
        g.setColorAt(0, off.lighter(150));
        g.setColorAt(1, off.darker(190));
    }
    p.setPen(QPen(QColor(40, 40, 48, 160), 0.6));
    p.setBrush(g);
    p.drawEllipse(glass);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, lit ? 210 : 110));
    p.drawEllipse(QRectF(glass.left() + 1.6, glass.top() + 1.1, 3.6, 2.6));
}

// ---- pins ---------------------------------------------------------------------------

// A thumbtack seen from the side, point down, its top at the origin.
void tack(QPainter& p, const QColor& head, double needle)
{
    p.setPen(QPen(QColor(90, 96, 106), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 7.2), QPointF(0, 7.2 + needle));
    QLinearGradient body(QPointF(-4, 0), QPointF(4, 0));
    body.setColorAt(0, head.lighter(150));
    body.setColorAt(0.5, head);
    body.setColorAt(1, head.darker(180));
    p.setPen(QPen(head.darker(230), 0.8));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(-4, 0, 8, 3), 1.4, 1.4);      // cap
    p.drawRect(QRectF(-2, 3, 4, 2.6));                     // neck
    p.drawRoundedRect(QRectF(-5, 5.4, 10, 1.8), 0.9, 0.9); // plate
}

void pin(QImage& image, const QColor& head, bool pinned)
{
    Pen p(&image);
    if (pinned) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawEllipse(QRectF(5.5, 12.6, 9, 2.6));
        p.translate(8, 2);
        tack(p, head, 2.6);
    } else {
        p.translate(5.2, 3.2);
        p.rotate(-40);
        p.translate(0, -1);
        tack(p, head, 5.5);
    }
}

// The top-most button: a small window, and a pin beside it or driven into its title bar.
void windowPin(QImage& image, bool pinned)
{
    Pen p(&image);
    const QRectF frame = pinned ? QRectF(1.5, 6.5, 13, 8.5) : QRectF(0.5, 7.5, 9, 7.5);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(QColor(246, 248, 252));
    p.drawRect(frame);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    p.drawRect(QRectF(frame.left(), frame.top(), frame.width() + 0.5, 2.2));
    p.setBrush(QColor(180, 196, 220));
    p.drawRect(QRectF(frame.left() + 2, frame.top() + 4, frame.width() - 4, 1.2));
    p.drawRect(QRectF(frame.left() + 2, frame.top() + 6, frame.width() - 6, 1.2));
    if (pinned) {
        p.translate(8, 0.2);
        p.scale(0.8, 0.8);
        tack(p, kBlue, 2.4);
    } else {
        p.translate(12.3, 1.6);
        p.rotate(32);
        p.scale(0.8, 0.8);
        tack(p, kBlue, 5);
    }
}

// ---- busy animation -----------------------------------------------------------------

void spinner(QImage& image, int frame)
{
    Pen p(&image);
    const QPointF c(12.5, 12.5);
    for (int i = 0; i < 7; ++i) {
        const int behind = (frame - i + 7) % 7;
        const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 7;
        const QPointF at = c + QPointF(std::cos(angle), std::sin(angle)) * 8.6;
        QColor col = kTeal;
        const double fade[] = {1.0, 0.72, 0.5, 0.34, 0.24, 0.18, 0.15};
        col.setAlphaF(float(fade[behind]));
        const double radius = behind == 0 ? 3.1 : 2.5 - behind * 0.12;
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawEllipse(at, radius, radius);
    }
    p.setBrush(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 60));
    p.drawEllipse(c, 2.2, 2.2);
}

// ---- small glyphs on 13 by 13 -------------------------------------------------------

void envelope(QPainter& p, const QRectF& r, const QColor& paper, const QColor& line, bool open)
{
    p.setPen(QPen(line, 1));
    p.setBrush(paper);
    if (open) {
        QPainterPath flap;
        flap.moveTo(r.left(), r.top());
        flap.lineTo(r.center().x(), r.top() - r.height() * 0.45);
        flap.lineTo(r.right(), r.top());
        p.drawPath(flap);
    }
    p.drawRect(r);
    QPainterPath v;
    v.moveTo(r.topLeft());
    v.lineTo(r.center().x(), r.top() + r.height() * (open ? 0.35 : 0.55));
    v.lineTo(r.topRight());
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
}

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
    p.drawEllipse(c, r * 0.42, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
}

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
    holder.cubicTo(-5, 12.5, 5, 12.5, 5, 4.5);
    p.drawPath(holder);
    p.drawLine(QPointF(0, 10.6), QPointF(0, 13));
    p.drawLine(QPointF(-3, 13.4), QPointF(3, 13.4));
    p.restore();
}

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
            const double r = 3 + i * 2.6;
            p.drawArc(QRectF(8 - r + 2, 7.5 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        }
    }
    p.restore();
}

void slash(QPainter& p, const QPointF& a, const QPointF& b)
{
    p.setPen(QPen(QColor(255, 255, 255, 200), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
}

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
    f.moveTo(r.right() - fold, r.top());
    f.lineTo(r.right() - fold, r.top() + fold);
    f.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(215, 220, 230));
    p.drawPath(f);
    if (lines) {
        p.setPen(QPen(QColor(110, 130, 170), 0.8));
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
    tail.moveTo(x - 1.4, r.bottom() - 0.8);
    tail.lineTo(x + (tailLeft ? -2.0 : 2.0), r.bottom() + 2.4);
    tail.lineTo(x + 1.4, r.bottom() - 0.8);
    tail.closeSubpath();
    p.setPen(QPen(fill.darker(190), 0.9, style));
    p.setBrush(fill);
    p.drawPath(b.united(tail));
}

void arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    QPolygonF head;
    head << to + d * 1.2 << to - d * 2.4 + n * 2.4 << to - d * 2.4 - n * 2.4;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

void popupGlyph(QPainter& p, const QString& name)
{
    if (name == QLatin1String("POP_MEM1")) { // view ID: a card with a face
        p.setPen(QPen(kNavy, 0.9));
        p.setBrush(QColor(255, 244, 205));
        p.drawRoundedRect(QRectF(0.5, 2.5, 12, 8.5), 1.3, 1.3);
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawEllipse(QPointF(3.7, 5.3), 1.5, 1.5);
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
        QLinearGradient g(QPointF(0, 0), QPointF(13, 0));
        g.setColorAt(0, kAmber.lighter(130));
        g.setColorAt(1, kAmber.darker(140));
        p.setPen(QPen(kInk, 0.9));
        p.setBrush(g);
        p.drawPath(f);
    }
}

// ---- labels -------------------------------------------------------------------------

const char* const kStatusTexts[] = {"To Buy", "For Sale", "Buy/Swap", "Sale/Swap"};
const QColor kStatusColours[] = {QColor(38, 104, 200), QColor(28, 146, 72), QColor(128, 72, 176),
                                 QColor(222, 116, 20)};

void statusPill(QImage& image, int status, int pixels)
{
    Pen p(&image);
    const QRectF r(0.5, 0.5, image.width() - 1.0, image.height() - 1.0);
    const QColor c = kStatusColours[status];
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, c.lighter(145));
    g.setColorAt(0.5, c);
    g.setColorAt(1, c.darker(135));
    p.setPen(QPen(c.darker(170), 1));
    p.setBrush(g);
    const double radius = r.height() / 2;
    p.drawRoundedRect(r, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 55));
    p.drawRoundedRect(QRectF(r.left() + 3, r.top() + 1.2, r.width() - 6, r.height() * 0.38),
                      radius * 0.6, radius * 0.6);
    p.setFont(font(pixels, true, true));
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(r.translated(0.6, 0.8), Qt::AlignCenter, QLatin1String(kStatusTexts[status]));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QLatin1String(kStatusTexts[status]));
}

void stamp(QImage& image, const QColor& colour, const QString& label, int glyph)
{
    Pen p(&image);
    const int w = image.width();
    const int h = image.height();
    // The stamp: paper with perforated edges, a coloured face with a glyph and a word.
    QPainterPath paper;
    paper.addRect(QRectF(0, 0, w, h));
    QPainterPath holes;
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
    p.drawPath(paper.subtracted(holes));
    const QRectF face(3, 3, w - 6, h - 6);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour.darker(125));
    p.setPen(QPen(colour.darker(170), 0.8));
    p.setBrush(g);
    p.drawRect(face);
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
        p.drawChord(QRectF(1.6, 8.2, 5.2, 4.6), 0, 180 * 16);
        p.setPen(QPen(kInk, 0.8));
        p.drawLine(QPointF(8, 6), QPointF(12, 6));
        p.drawLine(QPointF(8, 8.5), QPointF(12, 8.5));
    }
    p.restore();
    p.setFont(font(10, true));
    p.setPen(QColor(0, 0, 0, 100));
    const QRectF text(21, 3, w - 24, h - 6);
    p.drawText(text.translated(0.6, 0.7), Qt::AlignCenter, label);
    p.setPen(Qt::white);
    p.drawText(text, Qt::AlignCenter, label);
}

void messageImage(QImage& image, bool voice, bool fresh)
{
    Pen p(&image);
    const QColor paper = fresh ? QColor(255, 240, 170) : QColor(236, 236, 232);
    const QColor line = fresh ? kInk : QColor(120, 124, 130);
    envelope(p, QRectF(1.5, fresh ? 2.5 : 5.5, 18, 11 - (fresh ? 0 : 2)), paper, line, !fresh);
    if (voice) { // a note of sound on the envelope
        p.setPen(QPen(fresh ? kTeal.darker(120) : QColor(110, 120, 125), 1.3, Qt::SolidLine,
                      Qt::RoundCap));
        const double base = fresh ? 11 : 12;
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
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        tick.moveTo(26, 8.5);
        tick.lineTo(29, 11.5);
        tick.lineTo(35, 4.5);
        p.drawPath(tick);
    }
}

// ---- bigger pictures ----------------------------------------------------------------

void header(QImage& image)
{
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
    swoosh.lineTo(w, h);
    swoosh.lineTo(0, h);
    swoosh.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 26));
    p.drawPath(swoosh);

    p.save();
    p.translate(9, 12);
    p.rotate(-12);
    const QPainterPath tag = tagPath(QRectF(0, 4, 34, 22));
    QLinearGradient tg(0, 4, 0, 26);
    tg.setColorAt(0, kAmber.lighter(125));
    tg.setColorAt(1, kAmber.darker(125));
    p.setPen(QPen(kAmber.darker(190), 1));
    p.setBrush(tg);
    p.drawPath(tag);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.4));
    p.setFont(font(13, true));
    p.drawText(QRectF(9, 4, 25, 22), Qt::AlignCenter, QStringLiteral("Tv"));
    p.restore();

    p.setFont(font(27, true));
    p.setPen(QColor(0, 0, 0, 90));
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
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

void columnBackground(QImage& image)
{
    Pen p(&image);
    const int w = image.width();
    const int h = image.height();
    const QColor base = moduleColour(tv::SkinBackground);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, base.lighter(108));
    g.setColorAt(1, base.darker(106));
    p.fillRect(image.rect(), g);
    QLinearGradient sheen(0, 0, w, 0);
    sheen.setColorAt(0, QColor(255, 255, 255, 50));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    sheen.setColorAt(1, QColor(0, 0, 0, 14));
    p.fillRect(image.rect(), sheen);
    // A faint tag low in the column, where the groups rarely reach.
    p.save();
    p.translate(22, 168);
    p.rotate(-18);
    p.setPen(QPen(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 34), 2));
    p.setBrush(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 14));
    p.drawPath(tagPath(QRectF(0, 0, 62, 38)));
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 140), 1));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, h));
    p.setPen(QPen(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 60), 1));
    p.drawLine(QPointF(w - 0.5, 0), QPointF(w - 0.5, h));
}

void checkBoxes(QImage& image)
{
    // Red is transparent here, so nothing is smoothed into it: square edges only.
    image.fill(QColor(255, 0, 0));
    QPainter p(&image);
    for (int frame = 0; frame < 3; ++frame) {
        const int x = frame * 16 + 2;
        const bool enabled = frame > 0;
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(128, 128, 128));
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

void flag(QPainter& p, const QRectF& r, const QColor& colour, bool mark)
{
    const double pole = r.left() + r.width() * 0.14;
    p.setPen(QPen(QColor(90, 90, 96), std::max(1.0, r.width() / 14), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(pole, r.top() + r.height() * 0.06), QPointF(pole, r.bottom()));
    QPainterPath cloth;
    const double top = r.top() + r.height() * 0.06;
    const double bottom = r.top() + r.height() * 0.58;
    cloth.moveTo(pole, top);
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
        p.setFont(font(int(r.height() * 0.42), true));
        p.drawText(QRectF(pole, top, r.right() - pole, bottom - top), Qt::AlignCenter,
                   QStringLiteral("!"));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 118));
    p.drawEllipse(QPointF(pole, r.top() + r.height() * 0.05), r.width() / 16 + 0.6,
                  r.width() / 16 + 0.6);
}

void productTag(QImage& image)
{
    Pen p(&image);
    p.translate(3, 8);
    p.rotate(-25);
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
    drop.cubicTo(cx - 4, 36, cx - 16, 30, cx - 16, 17);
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
    p.drawRect(QRectF(1, 6.8, 13.5, 6.7));
}

void tagIcon(QImage& image)
{
    Pen p(&image);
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
    wedge << QPointF(0.5, h - 0.5) << QPointF(w - 0.5, h - 0.5) << QPointF(w - 0.5, 0.5);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, kGreen);
    g.setColorAt(0.6, QColor(240, 210, 40));
    g.setColorAt(1, kRed);
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(g);
    p.drawPolygon(wedge);
}

using Drawing = std::function<void(QImage&)>;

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

const std::map<QString, Drawing>& drawings()
{
    static const std::map<QString, Drawing> table = [] {
        std::map<QString, Drawing> t;
        t[QStringLiteral("Led_OnLine")] = [](QImage& i) { lamp(i, kGreen, true); };
        t[QStringLiteral("Led_OffLine")] = [](QImage& i) { lamp(i, kRed, true); };
        t[QStringLiteral("Led_View")] = [](QImage& i) { lamp(i, QColor(250, 196, 30), true); };
        t[QStringLiteral("Led_Hide")] = [](QImage& i) { lamp(i, QColor(250, 196, 30), false); };
        t[QStringLiteral("Led_YesPermision")] = [](QImage& i) { lamp(i, kGreen, true); };
        t[QStringLiteral("Led_NoPermision")] = [](QImage& i) { lamp(i, kRed, false); };
        t[QStringLiteral("Led_Edit")] = [](QImage& i) { lamp(i, kBlue, true); };
        t[QStringLiteral("MYbkt")] = columnBackground;
        t[QStringLiteral("MAIN_SCAL1")] = splitterMark;
        t[QStringLiteral("Voice_V_In")] = [](QImage& i) {
            Pen p(&i);
            microphone(p, QPointF(12, 1), 1.0, kNavy);
        };
        t[QStringLiteral("Voice_V_dIn")] = [](QImage& i) {
            Pen p(&i);
            microphone(p, QPointF(12, 1), 1.0, grey(kNavy).lighter(150));
            slash(p, QPointF(5, 14), QPointF(19, 2));
        };
        t[QStringLiteral("Voice_V")] = volumeChannel;
        t[QStringLiteral("Voice_V_Out")] = [](QImage& i) {
            Pen p(&i);
            speaker(p, QPointF(3.5, 0.5), kNavy, true);
        };
        t[QStringLiteral("Voice_V_dOut")] = [](QImage& i) {
            Pen p(&i);
            speaker(p, QPointF(3.5, 0.5), grey(kNavy).lighter(150), false);
            p.setPen(QPen(kRed, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(14, 4.5), QPointF(20, 10.5));
            p.drawLine(QPointF(20, 4.5), QPointF(14, 10.5));
        };
        t[QStringLiteral("Voice_V_tnew")] = [](QImage& i) { messageImage(i, false, true); };
        t[QStringLiteral("Voice_V_vnew")] = [](QImage& i) { messageImage(i, true, true); };
        t[QStringLiteral("Voice_V_t")] = [](QImage& i) { messageImage(i, false, false); };
        t[QStringLiteral("Voice_V_v")] = [](QImage& i) { messageImage(i, true, false); };
        t[QStringLiteral("Nail1")] = [](QImage& i) { pin(i, kRed, false); };
        t[QStringLiteral("Nail2")] = [](QImage& i) { pin(i, kRed, true); };
        t[QStringLiteral("Nail3")] = [](QImage& i) { windowPin(i, false); };
        t[QStringLiteral("Nail4")] = [](QImage& i) { windowPin(i, true); };
        for (int f = 1; f <= 7; ++f)
            t[QStringLiteral("GP_0%1").arg(f)] = [f](QImage& i) { spinner(i, f - 1); };
        t[QStringLiteral("bmp040_MAIN")] = header;
        t[QStringLiteral("Stamp1")] = [](QImage& i) {
            stamp(i, QColor(40, 150, 90), QStringLiteral("Pages"), 0);
        };
        t[QStringLiteral("Stamp2")] = [](QImage& i) {
            stamp(i, QColor(226, 128, 30), QStringLiteral("List"), 1);
        };
        t[QStringLiteral("Stamp3")] = [](QImage& i) {
            stamp(i, QColor(52, 110, 200), QStringLiteral("ID"), 2);
        };
        for (int s = 0; s < 4; ++s)
            t[QStringLiteral("Prod%1").arg(s + 1)] = [s](QImage& i) { statusPill(i, s, 11); };
        t[QStringLiteral("ChkBox")] = checkBoxes;
        t[QStringLiteral("FLG_ATTN1")] = [](QImage& i) {
            Pen p(&i);
            flag(p, QRectF(0.5, 0.5, 11, 11), kRed, false);
        };
        t[QStringLiteral("FLG_ATTN2")] = [](QImage& i) {
            Pen p(&i);
            flag(p, QRectF(2, 1, 28, 30), kRed, true);
        };
        t[QStringLiteral("FLG_ATTN3")] = productTag;
        // The product list editor's own pictures, by their numbers.
        t[QStringLiteral("101")] = editorToolbar;
        for (int c = 0; c < 3; ++c)
            t[QStringLiteral("%1").arg(104 + c)] = [c](QImage& i) {
                Pen p(&i);
                editorCommand(p, c, QPointF(0, 0), 13);
            };
        t[QStringLiteral("107")] = splitPattern;
        t[QStringLiteral("108")] = categoryFace;
        t[QStringLiteral("SITER_B1")] = [](QImage& i) { siteImage(i, true); };
        t[QStringLiteral("SITER_B2")] = [](QImage& i) { siteImage(i, false); };
        t[QStringLiteral("bmp_AE")] = visitorMarker;
        t[QStringLiteral("IDR_CAT1")] = folderIcon;
        t[QStringLiteral("IDR_CAT2")] = tagIcon;
        return t;
    }();
    return table;
}

} // namespace

QColor moduleColour(int id)
{
    switch (id) {
    case tv::SkinBackground:
        return QColor(221, 229, 238);
    case tv::SkinText:
        return QColor(20, 40, 100);
    case tv::SkinListBackground:
        return QColor(251, 252, 255);
    default:
        return QColor(110, 30, 20);
    }
}

QImage drawSkinItem(const tv::SkinItem& item)
{
    const QString name = QLatin1String(item.name);
    QImage image = canvas(item.width, item.height);
    if (name.startsWith(QLatin1String("POP_MEM")) || name.startsWith(QLatin1String("Sort")) ||
        name == QLatin1String("EDITOR_Hi2")) {
        Pen p(&image);
        popupGlyph(p, name);
    } else {
        const auto it = drawings().find(name);
        if (it != drawings().end())
            it->second(image);
    }
    if (name == QLatin1String("ChkBox"))
        return image.convertToFormat(QImage::Format_RGB32);
    if (item.key.isValid())
        return flattenOnKey(image, item.key, QColor(246, 246, 246));
    return image;
}

QImage drawPageStatus(int status, int width, int height)
{
    QImage image = canvas(width, height, Qt::white);
    statusPill(image, status, 15);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage drawPageTile()
{
    // Cream paper with a faint lattice and dots; drawn without smoothing to keep the colours
    // few.
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(248, 246, 239));
    QPainter p(&image);
    p.setPen(QColor(241, 238, 228));
    for (int i = 0; i < 48; ++i) {
        p.drawPoint(i, (i + 24) % 48);
        p.drawPoint(i, (72 - i) % 48);
    }
    p.setPen(QColor(234, 230, 218));
    for (const QPoint& at : {QPoint(0, 0), QPoint(24, 24)}) {
        p.drawPoint(at);
        p.drawPoint(at + QPoint(1, 0));
        p.drawPoint(at + QPoint(0, 1));
        p.drawPoint(at + QPoint(1, 1));
    }
    return image;
}

} // namespace tvskin
