/*
 * Draws a push button with a flat background, a two-pixel bevel and an optional picture beneath
 * its caption. Clicks, keys and the pressed state come from QAbstractButton; painting only reads
 * that state. A change of colour or picture asks for a repaint.
 */
#include "tv/FlatButton.h"

#include <QPainter>

namespace tv
{

FlatButton::FlatButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent), background_(212, 208, 200)
{
    setText(caption);
    setFocusPolicy(Qt::StrongFocus);
}

void FlatButton::setBackground(const QColor& color)
{
    background_ = color;
    update();
}

void FlatButton::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

QSize FlatButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Leaves 6 pixels on each side of the caption and 4 above and below. The picture is not added
    // to that, since the caption is drawn over it and not beside it.
    QSize s(fm.horizontalAdvance(text()) + 12, fm.height() + 8);
    if (!picture_.isNull())
        s = s.expandedTo(picture_.size() + QSize(4, 4));
    return s;
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, background_);
    const bool down = isDown();
    // Pressing swaps the two colours, which makes the raised bevel look sunken.
    const QColor light = down ? QColor(127, 127, 127) : QColor(Qt::white);
    const QColor dark = down ? QColor(Qt::white) : QColor(127, 127, 127);
    // The second pass runs one pixel further in. The dark lines come last and so own the two
    // corners they share with the light ones.
    for (int i = 0; i < 2; ++i) {
        const QRect b = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(light);
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(dark);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
    }
    // Picture and caption move while the button is down; the bevel and the focus frame stay.
    const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);
    if (!picture_.isNull()) {
        const QPoint at = r.center() - QPoint(picture_.width() / 2, picture_.height() / 2) + shift;
        p.drawPixmap(at, picture_);
    }
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? QColor(0, 0, 127) : QColor(127, 127, 127));
        p.setFont(font());
        p.drawText(r.translated(shift), Qt::AlignCenter, text());
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(0, 0, 127), 1, Qt::DotLine));
        p.drawRect(r.adjusted(3, 3, -4, -4));
    }
}

} // namespace tv
