// The programs' own icons.
#include "ArtKit.h"
#include "SkinArt.h"

#include <QLinearGradient>

namespace tvskin
{

QImage drawProgramIcon(const QString& name, int size)
{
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
        p.drawArc(QRectF(10, 3, 12, 14), 0, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kNavy);
        p.drawEllipse(QPointF(10, 11), 1.6, 1.6);
        p.drawEllipse(QPointF(22, 11), 1.6, 1.6);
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
        p.drawPath(front.united(frontTail));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 252, 254));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(7.5 + i * 5, 17.5), 1.7, 1.7);
    }
    p.end();
    return image;
}

} // namespace tvskin
