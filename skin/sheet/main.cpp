// Writes a contact sheet of a skin module: every item read back through tv::Skin, at its
// size and magnified, with its name under it, on the module's background colour; then the
// four colour strings; then any further pictures named on the command line.
//
//   tvskinsheet <Tv_Skin.rcc> <sheet.png> [picture ...]
// Ends with 1 when the module does not load or lacks an item.

#include "tv/Skin.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: tvskinsheet <Tv_Skin.rcc> <sheet.png> [picture ...]\n");
        return 2;
    }
    const tv::Skin skin = tv::Skin::loadFrom(QString::fromLocal8Bit(argv[1]));
    if (!skin.loaded()) {
        std::fprintf(stderr, "tvskinsheet: the module does not load\n");
        return 1;
    }
    struct Cell {
        QString name;
        QImage image;
    };
    std::vector<Cell> cells;
    int missing = 0;
    // TVSKINSHEET_NAMES="Nail1,Nail2" limits the sheet to a few items, for a closer look.
    const QStringList only =
        qEnvironmentVariable("TVSKINSHEET_NAMES").split(u',', Qt::SkipEmptyParts);
    for (const tv::SkinItem& item : tv::skinItems()) {
        const QString name = QLatin1String(item.name);
        if (!only.isEmpty() && !only.contains(name))
            continue;
        if (!skin.has(name)) {
            std::fprintf(stderr, "tvskinsheet: %s is missing\n", item.name);
            ++missing;
        }
        cells.push_back({name, skin.image(name)});
    }
    for (int i = 3; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        cells.push_back({QFileInfo(path).fileName(), QImage(path)});
    }

    const int sheetWidth = 1300;
    const int margin = 10;
    QFont label(QStringLiteral("DejaVu Sans"));
    label.setPixelSize(11);
    const QFontMetrics fm(label);
    // Lay out: each cell shows the picture at its size and magnified three times (or twice
    // for the large ones), the name below.
    struct Placed {
        QRect box;
        int zoom;
    };
    std::vector<Placed> placed;
    int x = margin, y = margin, rowHeight = 0;
    for (const Cell& c : cells) {
        const int zoom = qEnvironmentVariableIntValue("TVSKINSHEET_ZOOM") > 0
                             ? qEnvironmentVariableIntValue("TVSKINSHEET_ZOOM")
                             : (c.image.width() > 120 ? 2 : (c.image.height() <= 16 ? 5 : 3));
        const QSize pic = c.image.size();
        const int w =
            std::max(pic.width() + 6 + pic.width() * zoom, fm.horizontalAdvance(c.name)) + 14;
        const int h = pic.height() * zoom + fm.height() + 10;
        if (x + w > sheetWidth - margin) {
            x = margin;
            y += rowHeight;
            rowHeight = 0;
        }
        placed.push_back({QRect(x, y, w, h), zoom});
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
    const int swatchTop = y + rowHeight + margin;
    QImage sheet(sheetWidth, swatchTop + 50, QImage::Format_RGB32);
    sheet.fill(skin.colour(tv::SkinBackground));
    QPainter p(&sheet);
    p.setFont(label);
    for (size_t i = 0; i < cells.size(); ++i) {
        const QRect box = placed[i].box;
        const QImage& img = cells[i].image;
        p.drawImage(box.topLeft() + QPoint(2, 2), img);
        p.drawImage(QRect(box.left() + 2 + img.width() + 6, box.top() + 2,
                          img.width() * placed[i].zoom, img.height() * placed[i].zoom),
                    img.scaled(img.size() * placed[i].zoom));
        p.setPen(skin.colour(tv::SkinText));
        p.drawText(QRect(box.left(), box.bottom() - fm.height() - 2, box.width(), fm.height()),
                   Qt::AlignLeft, cells[i].name);
    }
    for (int id = 1; id <= tv::skinColourCount; ++id) {
        const QRect swatch(margin + (id - 1) * 180, swatchTop, 40, 30);
        p.fillRect(swatch, skin.colour(id));
        p.setPen(Qt::black);
        p.drawRect(swatch);
        p.setPen(skin.colour(id == 1 || id == 3 ? tv::SkinText : id));
        p.drawText(swatch.right() + 6, swatch.top() + 20,
                   QStringLiteral("string %1: %2")
                       .arg(id)
                       .arg(QString::fromLatin1(tv::skinColourText(skin.colour(id)))));
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "tvskinsheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return missing == 0 ? 0 : 1;
}
