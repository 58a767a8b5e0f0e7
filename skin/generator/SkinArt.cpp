/*
 * Produces the colours and pictures of the skin module and the two kinds of page picture. A skin
 * item starts as a canvas of its stated size, goes by its name either to popupGlyph or to an entry
 * of a name table, and is flattened onto its key colour if it has one. The table is built on first
 * use and then only read, so the drawings share no other state here. The page pictures bypass the
 * table and come back without an alpha channel.
 */
#include "SkinArt.h"

#include "ArtKit.h"
#include "SkinArtParts.h"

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
using namespace art;

namespace
{

// Turns a drawing on transparency into an opaque picture whose transparent parts are the
// key colour; soft edges are settled over `under`, the colour the picture mostly lands on.
QImage flattenOnKey(const QImage& drawn, const QColor& key, const QColor& under)
{
    QImage out(drawn.size(), QImage::Format_RGB32);
    // ARGB32 keeps colours unmultiplied by their alpha, which the mixing below relies on;
    // premultiplied pixels would have the alpha applied twice and come out too dark.
    const QImage src = drawn.convertToFormat(QImage::Format_ARGB32);
    const QRgb k = key.rgb();
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Alpha 0 to 47 becomes the key colour exactly, and 48 or more becomes a solid pixel,
            // so no half transparent state is left.
            if (a < 48) {
                o[x] = k;
                continue;
            }
            // Weighted average in whole numbers, which cannot leave 0 to 255. Black at alpha 48
            // over 246 gives (0 * 48 + 246 * 207) / 255 = 199.
            auto mix = [a](int c, int u) { return (c * a + u * (255 - a)) / 255; };
            QRgb c = qRgb(mix(qRed(in[x]), under.red()), mix(qGreen(in[x]), under.green()),
                          mix(qBlue(in[x]), under.blue()));
            // Flipping the lowest red bit moves the colour by one step and stays in range, 255
            // becoming 254 and 0 becoming 1. Both sides of the comparison carry full alpha, so
            // only the colour decides.
            if ((c | 0xff000000u) == k) // a drawn pixel never reads as transparent
                c = qRgb(qRed(c) ^ 1, qGreen(c), qBlue(c));
            o[x] = c | 0xff000000u;
        }
    }
    return out;
}

using Drawing = std::function<void(QImage&)>;

// Maps an item name to the function that paints it. Renderers that need nothing but the image are
// entered directly; the others are wrapped in a lambda that fixes their colour, frame or state.
const std::map<QString, Drawing>& drawings()
{
    // The table is filled once, on the first call, and every later call returns the same map, so
    // the iterators taken from it stay valid.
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
        // The names count from 1 and the frames from 0, so GP_01 paints frame 0 and GP_07 frame 6.
        // The counter is captured by value because the lambda is called long after the loop has
        // ended.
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
        // Prod1 to Prod4 stand for status 0 to 3, the same numbers drawPageStatus takes.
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
        // The keys become "104", "105" and "106" for commands 0, 1 and 2, each drawn 13 units
        // large from the top left corner.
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
    // Any id other than the three above ends here, including one outside the module's range.
    default:
        return QColor(110, 30, 20);
    }
}

// The name alone chooses the drawing, while size and key colour come from the item.
QImage drawSkinItem(const tv::SkinItem& item)
{
    const QString name = QLatin1String(item.name);
    QImage image = canvas(item.width, item.height);
    if (name.startsWith(QLatin1String("POP_MEM")) || name.startsWith(QLatin1String("Sort")) ||
        name == QLatin1String("EDITOR_Hi2")) {
        Pen p(&image);
        popupGlyph(p, name);
    } else {
        // A name without an entry is no error: the canvas goes on as it was created. A new item
        // therefore needs an entry in the table or a name that popupGlyph is given.
        const auto it = drawings().find(name);
        if (it != drawings().end())
            it->second(image);
    }
    // This test comes before the key colour, so ChkBox is made opaque by plain conversion and a
    // key on it would have no effect.
    if (name == QLatin1String("ChkBox"))
        return image.convertToFormat(QImage::Format_RGB32);
    // Items without a key colour skip this and keep their soft edges. The others have their edges
    // blended with a light grey.
    if (item.key.isValid())
        return flattenOnKey(image, item.key, QColor(246, 246, 246));
    return image;
}

QImage drawPageStatus(int status, int width, int height)
{
    // Starting on white instead of transparency lets soft edges blend with the page's white while
    // drawing, so the final conversion only drops the alpha channel.
    QImage image = canvas(width, height, Qt::white);
    statusPill(image, status, 15);
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage drawPageTile()
{
    // Cream paper with a faint lattice and dots; drawn without smoothing to keep the colours
    // few.
    QImage image(48, 48, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill has to come before the painter adds single
    // points.
    image.fill(QColor(248, 246, 239));
    QPainter p(&image);
    p.setPen(QColor(241, 238, 228));
    // Two diagonals that wrap at the edge: column 0 has its point in row 24 and column 47 in rows
    // 23 and 25, so the lines run on into the next tile without a break.
    for (int i = 0; i < 48; ++i) {
        p.drawPoint(i, (i + 24) % 48);
        p.drawPoint(i, (72 - i) % 48);
    }
    p.setPen(QColor(234, 230, 218));
    // The 2 by 2 dots sit in the middle of the diamonds the diagonals form, at the tile's corner
    // and at its centre. With them the tile has three colours in all.
    for (const QPoint& at : {QPoint(0, 0), QPoint(24, 24)}) {
        p.drawPoint(at);
        p.drawPoint(at + QPoint(1, 0));
        p.drawPoint(at + QPoint(0, 1));
        p.drawPoint(at + QPoint(1, 1));
    }
    return image;
}

} // namespace tvskin
