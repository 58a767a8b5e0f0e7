#pragma once
// What every renderer of the skin generator draws with: the palette, a canvas, an
// antialiasing painter, the fonts and the price tag shape.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace tvskin
{

// The palette every picture draws from.
inline const QColor kNavy(26, 54, 104);
inline const QColor kInk(34, 40, 52);
inline const QColor kTeal(0, 122, 138);
inline const QColor kAmber(242, 168, 38);
inline const QColor kGreen(46, 180, 70);
inline const QColor kRed(214, 46, 40);
inline const QColor kBlue(52, 120, 220);
inline const QColor kPaper(252, 250, 242);
inline const QColor kSteel(150, 156, 166);

inline QImage canvas(int w, int h, QColor fill = Qt::transparent)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

struct Pen : QPainter {
    explicit Pen(QImage* image) : QPainter(image)
    {
        setRenderHint(QPainter::Antialiasing);
        setRenderHint(QPainter::TextAntialiasing);
        setRenderHint(QPainter::SmoothPixmapTransform);
    }
};

inline QFont font(int pixels, bool bold, bool condensed = false)
{
    QFont f(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

inline QColor grey(const QColor& c)
{
    const int g = qGray(c.rgb());
    return QColor(g, g, g, c.alpha());
}

QPainterPath tagPath(const QRectF& r);

} // namespace tvskin
