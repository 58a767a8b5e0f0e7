// Draws the skin module's items, the page pictures, the main client's sounds and the
// programs' icons into an
// output folder, with the resource collection files that rcc turns into Tv_Skin.rcc and the
// sounds' resources. Run at build time; the same inputs always give the same bytes.
//
//   tvskingen <output folder>

#include "GifWriter.h"
#include "SkinArt.h"
#include "Sounds.h"

#include "tv/Skin.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>
#include <utility>

namespace
{

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short write
// leaves an earlier file at the path as it was.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "tvskingen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A negative quality leaves the format's own default in force.
bool writeImage(const QString& path, const QImage& image, const char* format, int quality = -1)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // The commit is reached only after a complete encoding; otherwise the temporary file is
    // discarded when `file` goes out of scope. A null image fails here as well.
    if (!writer.write(image) || !file.commit()) {
        std::fprintf(stderr, "tvskingen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The file names are relative to the folder the collection file itself is written to, which is
// where rcc looks them up.
QByteArray qrc(const QString& prefix, const QStringList& files)
{
    QByteArray out("<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"" + prefix.toUtf8() +
                   "\">\n");
    for (const QString& f : files)
        out += "  <file>" + f.toUtf8() + "</file>\n";
    out += "</qresource>\n</RCC>\n";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform while the application object is constructed, so this has to come
    // first. Offscreen needs no display, and a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tvskingen <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir dir;
    // The save functions do not create folders, so these must exist before the first file. mkpath
    // also succeeds when a folder is already there.
    for (const char* sub :
         {"module/strings", "module/bitmaps", "module/icons", "sounds", "Data", "icons"})
        if (!dir.mkpath(out + u'/' + QLatin1String(sub)))
            return 1;

    QStringList moduleFiles;
    bool ok = true;
    for (int id = 1; id <= tv::skinColourCount; ++id) {
        const QString rel = QStringLiteral("strings/%1").arg(id);
        // The write stands to the left of `&& ok` on purpose: it still runs after an earlier
        // failure, so one run attempts every file, while a single false stays in `ok` to the end.
        ok = writeFile(out + QStringLiteral("/module/") + rel,
                       tv::skinColourText(tvskin::moduleColour(id))) &&
             ok;
        moduleFiles << rel;
    }
    // Each path goes into the list that becomes Tv_Skin.qrc, so the collection can be written only
    // after this loop.
    for (const tv::SkinItem& item : tv::skinItems()) {
        const QString rel = item.resourcePath().mid(2); // without ":/"
        ok =
            writeImage(out + QStringLiteral("/module/") + rel, tvskin::drawSkinItem(item), "png") &&
            ok;
        moduleFiles << rel;
    }
    ok = writeFile(out + QStringLiteral("/module/Tv_Skin.qrc"),
                   qrc(QStringLiteral("/"), moduleFiles)) &&
         ok;

    ok = writeFile(out + QStringLiteral("/sounds/Wave_1.wav"),
                   tvskin::wavFile(tvskin::clickSound())) &&
         ok;
    ok = writeFile(out + QStringLiteral("/sounds/Wave_2.wav"),
                   tvskin::wavFile(tvskin::busyLoopSound())) &&
         ok;
    ok = writeFile(out + QStringLiteral("/sounds/tvsounds.qrc"),
                   qrc(QStringLiteral("/sounds"),
                       {QStringLiteral("Wave_1.wav"), QStringLiteral("Wave_2.wav")})) &&
         ok;

    // The programs' own icons: the main client carries both, Tv_Chat its chat icon; every
    // program takes its own from the whole set.
    QStringList allIcons;
    for (const char* name :
         {"MYbuy", "MYchat", "MYadderss", "MYanswering", "MYgraph", "MYeditor"}) {
        ok = writeImage(out + QStringLiteral("/icons/%1.png").arg(QLatin1String(name)),
                        tvskin::drawProgramIcon(QLatin1String(name), 48), "png") &&
             ok;
        allIcons << QLatin1String(name) + QStringLiteral(".png");
    }
    ok = writeFile(out + QStringLiteral("/icons/tvicons_programs.qrc"),
                   qrc(QStringLiteral("/icons"), allIcons)) &&
         ok;
    ok = writeFile(out + QStringLiteral("/icons/tvicons_main.qrc"),
                   qrc(QStringLiteral("/icons"),
                       {QStringLiteral("MYbuy.png"), QStringLiteral("MYchat.png")})) &&
         ok;
    ok = writeFile(out + QStringLiteral("/icons/tvicons_chat.qrc"),
                   qrc(QStringLiteral("/icons"), {QStringLiteral("MYchat.png")})) &&
         ok;

    // The desktop entries' icons, in the icon theme's sizes: each entry shows the icon of the
    // program it starts, or the main client's while that program has none drawn.
    const std::pair<const char*, const char*> desktopIcons[] = {
        {"tovera", "MYbuy"},
        {"tovera-address-book", "MYadderss"},
        {"tovera-messages-center", "MYanswering"},
        {"tovera-product-list-editor", "MYeditor"},
        {"tovera-help", "MYhelp"}};
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // One arg() call replaces both markers, so 48 gives hicolor/48x48/apps.
        const QString folder = out + QStringLiteral("/hicolor/%1x%1/apps").arg(size);
        // These folders are not among those made at the start, because they depend on the size.
        ok = dir.mkpath(folder) && ok;
        for (const auto& [icon, program] : desktopIcons) {
            QImage image = tvskin::drawProgramIcon(QLatin1String(program), size);
            // drawProgramIcon gives a null image for a name it does not draw, such as MYhelp, and
            // the entry then gets the MYbuy picture at the same size.
            if (image.isNull())
                image = tvskin::drawProgramIcon(QStringLiteral("MYbuy"), size);
            ok = writeImage(folder + u'/' + QLatin1String(icon) + QStringLiteral(".png"), image,
                            "png") &&
                 ok;
        }
    }

    const auto gif = tvskin::encodeGif(tvskin::drawPageTile());
    // The result is tested before it is dereferenced; without an encoded tile no file is written
    // and the run counts as failed.
    ok = gif && writeFile(out + QStringLiteral("/Data/tapet.gif"), *gif) && ok;
    // The order is the status number: entry 0 is drawn with status 0, the one Prod1 uses.
    // Reordering the names would put the wrong label in a file.
    const char* const big[] = {"tobuy_big.jpg", "forsale_big.jpg", "buyswap_big.jpg",
                               "saleswap_big.jpg"};
    for (int s = 0; s < 4; ++s)
        ok = writeImage(out + QStringLiteral("/Data/") + QLatin1String(big[s]),
                        tvskin::drawPageStatus(s, 94, 25), "jpg", 92) &&
             ok;
    // 1 means that something could not be written, 2 a wrong command line, so a build step stops
    // on either.
    return ok ? 0 : 1;
}
