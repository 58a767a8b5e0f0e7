// The lamps, pins and busy animation of the skin module.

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

// ---- lamps --------------------------------------------------------------------------

void lamp(QImage& image, const QColor& colour, bool lit)
{
    Pen p(&image);
    const QRectF r(0.5, 0.5, image.width() - 1.0, image.height() - 1.0);
    // Dark at the upper left and light at the lower right makes the rim look sunken, with light
    // coming from the upper left.
    QLinearGradient bezel(r.topLeft(), r.bottomRight());
    bezel.setColorAt(0, QColor(96, 100, 110));
    bezel.setColorAt(1, QColor(236, 238, 242));
    p.setPen(QPen(QColor(70, 74, 84), 0.8));
    p.setBrush(bezel);
    p.drawEllipse(r);

    // Rim and inset take 5.4 pixels off each dimension, so the image must be larger than that for
    // any glass to remain.
    const QRectF glass = r.adjusted(2.2, 2.2, -2.2, -2.2);
    const QPointF c = glass.center();
    // The bright centre sits up and left of the middle to match the light on the rim. For a
    // 16-pixel image the glass is 10.6 wide and the gradient radius about 6.6; beyond it the last
    // colour continues.
    QRadialGradient g(c + QPointF(-1.2, -1.4), glass.width() * 0.62);
    if (lit) {
        g.setColorAt(0, colour.lighter(175));
        g.setColorAt(0.45, colour);
        g.setColorAt(1, colour.darker(170));
    } else {
        // An unlit lamp keeps its hue but has a third of the saturation and a fixed, low
        // brightness: saturation 240 becomes 80. A grey has hue -1, which fromHsv accepts.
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
    // The needle starts at 7.2, the plate's lower edge, and goes first so that the plate covers
    // its rounded upper end. The point lies at 7.2 + needle, which callers use to place the tack.
    p.setPen(QPen(QColor(90, 96, 106), 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 7.2), QPointF(0, 7.2 + needle));
    // The gradient spans -4 to 4, the width of the cap. The plate reaches 1 further on both sides
    // and gets the end colours there.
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

// A pinned tack stands upright over a shadow with a short needle; a loose one lies tilted with the
// longer needle showing.
void pin(QImage& image, const QColor& head, bool pinned)
{
    Pen p(&image);
    if (pinned) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        // The shadow is in image coordinates, so it has to be drawn before the translate.
        p.drawEllipse(QRectF(5.5, 12.6, 9, 2.6));
        p.translate(8, 2);
        tack(p, head, 2.6);
    } else {
        p.translate(5.2, 3.2);
        p.rotate(-40);
        // This shift runs along the already tilted tack, because Qt applies it in the rotated
        // coordinates. The point ends near (12.7, 12.2), at the lower right.
        p.translate(0, -1);
        tack(p, head, 5.5);
    }
}

// The top-most button: a small window, and a pin beside it or driven into its title bar.
void windowPin(QImage& image, bool pinned)
{
    Pen p(&image);
    // The loose pin needs space at the right, so its window is 9 wide instead of 13.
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
        // With the 0.8 scale the point lands at 0.2 + 0.8 * 9.6 = 7.88, inside the title bar that
        // spans 6.5 to 8.7, so the pin looks driven in.
        p.translate(8, 0.2);
        p.scale(0.8, 0.8);
        tack(p, kBlue, 2.4);
    } else {
        p.translate(12.3, 1.6);
        // The positive angle swings the point to the lower left, towards the window, ending near
        // (7.1, 9.9).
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
        // Counts how many steps dot i trails the leading dot. With frame 2, dot 5 gives (2 - 5 +
        // 7) % 7 = 4. Adding 7 keeps the result from going negative for frames from 0 up; frame 7
        // looks like frame 0.
        const int behind = (frame - i + 7) % 7;
        // Dot 0 sits at the top; since y grows downwards, rising angles run clockwise.
        const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 7;
        const QPointF at = c + QPointF(std::cos(angle), std::sin(angle)) * 8.6;
        QColor col = kTeal;
        // Indexed by behind, so it needs one entry per dot; changing the 7 means changing this
        // table too.
        const double fade[] = {1.0, 0.72, 0.5, 0.34, 0.24, 0.18, 0.15};
        col.setAlphaF(float(fade[behind]));
        // The leading dot stands out at 3.1, while the others shrink from 2.38 to 1.78. The
        // outermost reach, 8.6 + 3.1 = 11.7, stays within the 12.5 from centre to edge.
        const double radius = behind == 0 ? 3.1 : 2.5 - behind * 0.12;
        p.setPen(Qt::NoPen);
        p.setBrush(col);
        p.drawEllipse(at, radius, radius);
    }
    p.setBrush(QColor(kNavy.red(), kNavy.green(), kNavy.blue(), 60));
    p.drawEllipse(c, 2.2, 2.2);
}

} // namespace tvskin::art
