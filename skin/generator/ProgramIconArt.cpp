// The programs' own icons.
#include "ArtKit.h"
#include "SkinArt.h"

#include <QLinearGradient>

#include <functional>
#include <map>

namespace tvskin
{

namespace
{

// The address book: an open book of cards with an "@".
void addressBook(Pen& p)
{
    // This and the other icon painters work on a 32 by 32 grid; drawProgramIcon has already scaled
    // the painter to the wanted size.
    p.setPen(QPen(kNavy.darker(150), 1.2));
    QLinearGradient cover(0, 4, 0, 29);
    cover.setColorAt(0, kTeal.lighter(140));
    cover.setColorAt(1, kTeal.darker(110));
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(4, 3, 24, 26), 3, 3);
    // The page keeps the cover's outline pen, since just the brush changes here.
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 7, 16, 18));
    p.setPen(QPen(kNavy, 1.6));
    p.setBrush(Qt::NoBrush);
    p.setFont(font(13, true));
    p.drawText(QRectF(9, 6, 16, 19), Qt::AlignCenter, QStringLiteral("@"));
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    // Four index tabs at y = 6, 12, 18 and 24. They span x 2 to 6, straddling the cover's left
    // edge at 4.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(2, 6 + i * 6, 4, 2.5));
}

// The messages center: an envelope with a sound wave.
void messages(Pen& p)
{
    QLinearGradient g(0, 8, 0, 27);
    g.setColorAt(0, kPaper);
    g.setColorAt(1, kPaper.darker(115));
    p.setPen(QPen(kNavy.darker(140), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 8, 24, 18), 2, 2);
    QPainterPath flap;
    flap.moveTo(2.5, 9);
    flap.lineTo(14, 19);
    flap.lineTo(25.5, 9);
    // The flap is an open path that drawPath would fill, hiding part of the envelope's shading, so
    // the brush goes first.
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
    p.setPen(QPen(kRed, 2.0, Qt::SolidLine, Qt::RoundCap));
    // Each step moves the box back by 3.5 and widens it by 7, so the arcs share the centre (23.5,
    // 15.5) with radii 3.5, 7 and 10.5. They run from -40 to 40 degrees and open to the right.
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(20 - i * 3.5, 12 - i * 3.5, 7 + i * 7, 7 + i * 7), -40 * 16, 80 * 16);
}

// The statistics graphs: three bars and a rising line.
void graph(Pen& p)
{
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(4, 4), QPointF(4, 28));
    p.drawLine(QPointF(4, 28), QPointF(29, 28));
    const QColor bars[] = {kBlue, kGreen, kAmber};
    // Runs parallel to bars; both need one entry for each pass of the loop.
    const double heights[] = {9, 15, 21};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(bars[i].darker(160), 1));
        p.setBrush(bars[i]);
        // Subtracting the height from 27 stands the bars on a common line just above the axis at
        // 28. They start at x = 7, 14.5 and 22.
        p.drawRect(QRectF(7 + i * 7.5, 27 - heights[i], 5.5, heights[i]));
    }
    p.setPen(QPen(kRed, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPolyline(QPolygonF({QPointF(6, 20), QPointF(13, 15), QPointF(19, 12), QPointF(28, 4)}));
}

// The product list editor: a list with a pencil over it.
void editor(Pen& p)
{
    p.setPen(QPen(kNavy.darker(140), 1.2));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(3, 3, 20, 26), 2, 2);
    p.setPen(QPen(kSteel, 1.6));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(7, 8 + i * 4.5), QPointF(19, 8 + i * 4.5));
    // From here the pencil has its own coordinates, with the tip at (0, 9), which lands near
    // (16.2, 27.9) on the list. Nothing restores the old ones, so the pencil has to be drawn last.
    p.translate(22, 21);
    p.rotate(40);
    p.setPen(QPen(kAmber.darker(200), 1));
    p.setBrush(kAmber);
    p.drawRect(QRectF(-2.5, -13, 5, 17));
    p.setBrush(kInk);
    QPainterPath tip;
    tip.moveTo(-2.5, 4);
    tip.lineTo(2.5, 4);
    tip.lineTo(0, 9);
    tip.closeSubpath();
    p.drawPath(tip);
}

// Maps an icon name to its painter. The map is built on the first call and shared from then on; a
// new entry here is enough for drawProgramIcon to find it. Names must match exactly, spelling
// included.
const std::map<QString, std::function<void(Pen&)>>& otherIcons()
{
    static const std::map<QString, std::function<void(Pen&)>> icons = {
        {QStringLiteral("MYadderss"), addressBook},
        {QStringLiteral("MYanswering"), messages},
        {QStringLiteral("MYgraph"), graph},
        {QStringLiteral("MYeditor"), editor},
    };
    return icons;
}

} // namespace

// Looks in the table first, then handles the two icons drawn inline. An unknown name returns a
// null image, so callers should test with isNull.
QImage drawProgramIcon(const QString& name, int size)
{
    // Comparing iterators from two calls works because otherIcons returns a reference to the same
    // static map each time.
    if (const auto other = otherIcons().find(name); other != otherIcons().end()) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it has to be cleared before anything is painted
        // with blending.
        image.fill(Qt::transparent);
        Pen p(&image);
        // Maps the 32-unit grid to the image: size 48 scales by 1.5, size 16 by 0.5. The division
        // by 32.0 avoids integer rounding.
        p.scale(size / 32.0, size / 32.0);
        other->second(p);
        // Painting must be finished before the image is handed back, while the painter object
        // still exists.
        p.end();
        return image;
    }
    const bool buy = name == u"MYbuy";
    if (!buy && name != u"MYchat")
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Pen p(&image);
    p.scale(size / 32.0, size / 32.0);
    if (buy) {
        // A shopping bag with a price tag: buying and selling.
        QPainterPath bag;
        bag.moveTo(5, 11);
        bag.lineTo(27, 11);
        bag.lineTo(29, 30);
        bag.lineTo(3, 30);
        bag.closeSubpath();
        QLinearGradient g(0, 11, 0, 30);
        g.setColorAt(0, kAmber.lighter(125));
        g.setColorAt(1, kAmber.darker(120));
        p.setPen(QPen(kAmber.darker(220), 1.2));
        p.setBrush(g);
        p.drawPath(bag);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kNavy, 2.2, Qt::SolidLine, Qt::RoundCap));
        // The handle is the upper half of the ellipse, ending at (10, 10) and (22, 10). The two
        // dots drawn next at y = 11 cover those ends.
        p.drawArc(QRectF(10, 3, 12, 14), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        p.drawEllipse(QPointF(10, 11), 1.6, 1.6);
        p.drawEllipse(QPointF(22, 11), 1.6, 1.6);
        // The tag turns about the middle of its left end. It comes last in this branch because the
        // changed coordinates are not restored.
        p.translate(11, 26);
        p.rotate(-30);
        QLinearGradient t(0, -5, 0, 5);
        t.setColorAt(0, kTeal.lighter(150));
        t.setColorAt(1, kTeal);
        p.setPen(QPen(kTeal.darker(200), 1.0));
        p.setBrush(t);
        p.drawPath(tagPath(QRectF(0, -5, 15, 10)));
    } else {
        // Two speech bubbles: one Tovlet answering another.
        QPainterPath back;
        back.addRoundedRect(QRectF(12, 3, 18, 13), 5, 5);
        QPainterPath backTail;
        backTail.moveTo(24, 15);
        backTail.lineTo(28, 21);
        backTail.lineTo(19, 15.5);
        p.setPen(QPen(kNavy.darker(140), 1.1));
        p.setBrush(kNavy.lighter(150));
        // Uniting bubble and tail gives one outline; drawn separately, a line would cross where
        // they meet. The tail starts inside the bubble, above its bottom at 16, so the two
        // overlap.
        p.drawPath(back.united(backTail));
        QPainterPath front;
        front.addRoundedRect(QRectF(2, 10, 21, 15), 6, 6);
        QPainterPath frontTail;
        frontTail.moveTo(6, 23);
        frontTail.lineTo(4, 30);
        frontTail.lineTo(12, 24.5);
        QLinearGradient g(0, 10, 0, 25);
        g.setColorAt(0, kTeal.lighter(150));
        g.setColorAt(1, kTeal);
        p.setPen(QPen(kTeal.darker(220), 1.1));
        p.setBrush(g);
        // Drawn after the back bubble so that it covers the overlap and appears in front.
        p.drawPath(front.united(frontTail));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 252, 254));
        // Dots at x = 7.5, 12.5 and 17.5, centred on the front bubble, whose middle is (12.5,
        // 17.5).
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(7.5 + i * 5, 17.5), 1.7, 1.7);
    }
    p.end();
    return image;
}

} // namespace tvskin
