#pragma once
// The suite's look: colour strings 1-4 and the named bitmaps and icons of the skin module
// Tv_Skin.rcc in the install root. A program loads the module once at start, takes what it
// needs and releases the module at once; the pictures stay in the Skin value for the
// program's life. Without a usable module every program still starts: colours fall back to
// neutral values and pictures are blank (transparent) at their stated size.

#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace tv
{

enum class SkinKind { Bitmap, Icon };

// One named item of the module. `key` is the colour that stands for "transparent" in the
// stored picture (pure red for "ChkBox", white for "bmp_AE", silver for the popup menu
// pictures); an invalid QColor means the stored picture carries its own alpha.
// "ChkBox" holds three 16 by 16 check box pictures side by side, indexed as tree-view state
// pictures are: 0 greyed (no state), 1 unchecked, 2 checked.
struct SkinItem {
    const char* name;
    int width;
    int height;
    SkinKind kind;
    QColor key;

    QSize size() const { return {width, height}; }
    // ":/bitmaps/<name>.png" or ":/icons/<name>.png" inside the module.
    QString resourcePath() const;
};

// Every item of the module, in a fixed order.
const std::vector<SkinItem>& skinItems();
// The item of that name (exact spelling), or nullptr.
const SkinItem* findSkinItem(QStringView name);

// The colour strings: 1 background of every window, 2 text, 3 list background (main client),
// 4 second text colour.
enum SkinColour { SkinBackground = 1, SkinText = 2, SkinListBackground = 3, SkinText2 = 4 };
constexpr int skinColourCount = 4;
// ":/strings/<id>" inside the module.
QString skinStringPath(int id);
// The colour used when the module or its string is missing or unreadable.
QColor skinFallbackColour(int id);
// Reads a colour string the way the suite always has: at most the first 9 characters, an
// optional sign and decimal digits after leading blanks (anything after the digits is
// ignored); red in the low byte, then green, then blue; the top byte is ignored. No digits
// at all: no colour.
std::optional<QColor> parseSkinColour(QByteArrayView text);
// The decimal text of a colour (red in the low byte), as the module stores it.
QByteArray skinColourText(const QColor& colour);

// <install root>/Tv_Skin.rcc
QString skinModulePath();

class Skin
{
public:
    // A skin with fallback colours and blank pictures.
    Skin() = default;

    // Loads <install root>/Tv_Skin.rcc, takes the colours and the named pictures (all items
    // when `pictureNames` is empty) and releases the module before returning.
    static Skin load(const QStringList& pictureNames = {});
    // The same from a module file elsewhere.
    static Skin loadFrom(const QString& modulePath, const QStringList& pictureNames = {});

    // Whether the module was found and registered.
    bool loaded() const { return loaded_; }

    // Colour string `id` (1-4); the fallback colour when the module or the string is missing.
    QColor colour(int id) const;

    // The named picture with its key colour already made transparent (needs a
    // QGuiApplication, as every QPixmap does). A picture the module lacks (or that was not asked
    // for at load time) is blank at its stated size; an unknown name gives a null pixmap.
    QPixmap picture(const QString& name) const;
    // The same as an image (usable without a running GUI).
    QImage image(const QString& name) const;
    // The named icon ("IDR_CAT1", "IDR_CAT2"); blank at its stated size when missing.
    QIcon icon(const QString& name) const;
    // Whether the named picture came from the module (not a blank stand-in).
    bool has(const QString& name) const { return pictures_.contains(name); }

private:
    bool loaded_ = false;
    QColor colours_[skinColourCount];
    QHash<QString, QImage> pictures_;
};

} // namespace tv
