/*
 * Checks the skin loader against a good module, no module and damaged ones, together with the
 * table of items and the colour text format. Fixtures copy the real module into a temporary root,
 * where Skin::load() finds it, and the damage cases overwrite that copy. The rule running through
 * the tests is that callers get valid colours and pictures of the stated size whatever state the
 * file is in. Expected values come from literals or from the module's raw resources, so the loader
 * is not compared with itself.
 */
#include "tv/Skin.h"
#include "TestRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QResource>
#include <gtest/gtest.h>

#include <ostream>

namespace
{

// The module the tests load: the freshly built one when this build has it, else the one
// `cmake --install` put into the test root.
QString builtModule()
{
#ifdef TV_SKIN_BUILT_MODULE
    // The macro can name a module that has not been built yet, so its file is checked before the
    // installed one is passed over.
    if (QFileInfo::exists(QStringLiteral(TV_SKIN_BUILT_MODULE)))
        return QStringLiteral(TV_SKIN_BUILT_MODULE);
#endif
    return tvtest::installedRoot() + QStringLiteral("/Tv_Skin.rcc");
}

// An unreadable module gives an empty array, which SkinWithModule::SetUp() turns into a failure
// with a hint.
QByteArray moduleBytes()
{
    QFile f(builtModule());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Opening with WriteOnly truncates, so nothing of an earlier, longer file remains behind the
    // new bytes. A short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int opaquePixels(const QImage& image)
{
    int n = 0;
    // After the conversion an image without an alpha channel counts as fully opaque. A null image
    // stays null, has no rows and gives 0.
    const QImage a = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += qAlpha(a.pixel(x, y)) > 128;
    return n;
}

// A temporary install root holding a copy of the built module.
class SkinWithModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QByteArray bytes = moduleBytes();
        ASSERT_FALSE(bytes.isEmpty()) << "no skin module at " << builtModule().toStdString()
                                      << "; build the Tv_Skin target and install first";
        ASSERT_TRUE(writeBytes(root.path(QStringLiteral("Tv_Skin.rcc")), bytes));
    }

    // Reads a file of the module as stored, without tv::Skin.
    static QByteArray raw(const QString& modulePath, const QString& resource)
    {
        // A root of its own keeps this mapping apart from the one the loader uses.
        const QString mapRoot = QStringLiteral("/skin_test_raw");
        if (!QResource::registerResource(modulePath, mapRoot))
            return {};
        // mid(1) drops the leading colon, so ":/strings/1" is looked up as
        // ":/skin_test_raw/strings/1".
        QFile f(QStringLiteral(":") + mapRoot + resource.mid(1));
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // Must name the same file and root as the registration. Left registered, the module would
        // stay mapped for later tests in this process.
        QResource::unregisterResource(modulePath, mapRoot);
        return bytes;
    }

    tvtest::TestRoot root;
};

// The sizes are repeated here as literals on purpose of comparison: changing an item's size in the
// table must fail this test, because window layouts depend on it.
TEST(SkinItems, EveryNamedItemAtItsStatedSize)
{
    // Names and the sizes other windows are laid out by.
    const struct {
        const char* name;
        int w, h;
    } stated[] = {
        {"MYbkt", 100, 240},      {"MAIN_SCAL1", 10, 8},    {"Voice_V", 65, 8},
        {"Voice_V_tnew", 44, 16}, {"Voice_V_vnew", 44, 16}, {"Voice_V_t", 44, 16},
        {"Voice_V_v", 44, 16},    {"Nail1", 16, 16},        {"Nail2", 16, 16},
        {"Nail3", 16, 16},        {"Nail4", 16, 16},        {"bmp040_MAIN", 193, 52},
        {"Stamp1", 55, 29},       {"Stamp2", 55, 29},       {"Stamp3", 55, 29},
        {"Prod1", 66, 16},        {"Prod2", 66, 16},        {"Prod3", 66, 16},
        {"Prod4", 66, 16},        {"ChkBox", 48, 16},       {"SITER_B1", 13, 13},
        {"SITER_B2", 13, 13},     {"bmp_AE", 35, 49},       {"IDR_CAT1", 16, 16},
        {"IDR_CAT2", 16, 16},     {"Led_OnLine", 15, 15},   {"POP_MEM8", 13, 13},
        {"POP_MEM9", 13, 13},     {"POP_MEM10", 13, 13},    {"POP_MEM1", 13, 13},
    };
    for (const auto& s : stated) {
        const tv::SkinItem* item = tv::findSkinItem(QString::fromLatin1(s.name));
        // Stops the test on a missing name, since the next line dereferences the pointer.
        ASSERT_NE(item, nullptr) << s.name;
        EXPECT_EQ(item->size(), QSize(s.w, s.h)) << s.name;
    }
    for (int i = 1; i <= 7; ++i) {
        const auto* gp = tv::findSkinItem(QStringLiteral("GP_0%1").arg(i));
        ASSERT_NE(gp, nullptr) << i;
        EXPECT_EQ(gp->size(), QSize(25, 25));
    }
    // For these just the presence is checked, not the size.
    QStringList others{"Led_OffLine",     "Led_View",     "Led_Hide",   "Led_YesPermision",
                       "Led_NoPermision", "Led_Edit",     "Voice_V_In", "Voice_V_dIn",
                       "Voice_V_Out",     "Voice_V_dOut", "EDITOR_Hi2", "FLG_ATTN1",
                       "FLG_ATTN2",       "FLG_ATTN3",    "Sort1",      "Sort2",
                       "Sort3",           "Sort4"};
    // POP_MEM1 and POP_MEM8 to POP_MEM10 are in the sized table above, so 2 to 7 complete the row.
    for (int i = 2; i <= 7; ++i)
        others << QStringLiteral("POP_MEM%1").arg(i);
    for (const QString& name : others)
        EXPECT_NE(tv::findSkinItem(name), nullptr) << name.toStdString();
    // The items dereferenced from here on were found non-null in the first loop, so they need no
    // further check.
    EXPECT_EQ(tv::findSkinItem(u"IDR_CAT1")->kind, tv::SkinKind::Icon);
    EXPECT_EQ(tv::findSkinItem(u"ChkBox")->key, QColor(255, 0, 0));
    EXPECT_EQ(tv::findSkinItem(u"bmp_AE")->key, QColor(255, 255, 255));
    EXPECT_EQ(tv::findSkinItem(u"POP_MEM8")->key, QColor(192, 192, 192));
    EXPECT_EQ(tv::findSkinItem(u"led_online"), nullptr); // names are exact
}

TEST(Skin, WithoutModuleEveryProgramGetsFallbacksAndBlankPictures)
{
    tvtest::TestRoot root;
    const tv::Skin skin = tv::Skin::load();
    EXPECT_FALSE(skin.loaded());
    // Colour ids start at 1, and skinColourCount is itself a valid id.
    for (int id = 1; id <= tv::skinColourCount; ++id)
        EXPECT_EQ(skin.colour(id), tv::skinFallbackColour(id)) << id;
    for (const tv::SkinItem& item : tv::skinItems()) {
        const QString name = QLatin1String(item.name);
        EXPECT_FALSE(skin.has(name));
        const QPixmap p = skin.picture(name);
        EXPECT_EQ(p.size(), item.size()) << item.name;
        // A blank picture is fully transparent but keeps the item's size, so a layout does not
        // shift when the module is absent.
        EXPECT_EQ(opaquePixels(p.toImage()), 0) << item.name;
    }
    EXPECT_FALSE(skin.icon(QStringLiteral("IDR_CAT2")).isNull());
    // A name outside the table has no known size, so the result is a null pixmap and not a blank
    // one.
    EXPECT_TRUE(skin.picture(QStringLiteral("NoSuchPicture")).isNull());
}

TEST_F(SkinWithModule, EveryItemPresentAtItsSizeAndDrawn)
{
    const tv::Skin skin = tv::Skin::load();
    ASSERT_TRUE(skin.loaded());
    for (const tv::SkinItem& item : tv::skinItems()) {
        const QString name = QLatin1String(item.name);
        ASSERT_TRUE(skin.has(name)) << item.name;
        const QImage image = skin.image(name);
        EXPECT_EQ(image.size(), item.size()) << item.name;
        // Something is drawn, and (apart from backgrounds) something is left clear.
        EXPECT_GT(opaquePixels(image), item.width * item.height / 20) << item.name;
    }
    const QIcon cat = skin.icon(QStringLiteral("IDR_CAT1"));
    ASSERT_FALSE(cat.isNull());
    // value(0) gives an invalid size for an empty list, so an icon without sizes fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(cat.availableSizes().value(0), QSize(16, 16));
}

TEST_F(SkinWithModule, ColourStringsAreShortDecimalsReadRedInTheLowByte)
{
    const QString module = root.path(QStringLiteral("Tv_Skin.rcc"));
    const tv::Skin skin = tv::Skin::load();
    ASSERT_TRUE(skin.loaded());
    for (int id = 1; id <= tv::skinColourCount; ++id) {
        const QByteArray text = raw(module, tv::skinStringPath(id));
        ASSERT_FALSE(text.isEmpty()) << id;
        // The colour parser reads no more than nine characters, so a longer text would be cut. The
        // largest 24-bit value, 16777215, needs eight.
        EXPECT_LE(text.size(), 9) << id;
        bool ok = false;
        const uint v = text.toUInt(&ok);
        ASSERT_TRUE(ok) << text.constData();
        // For 197121 this gives red 1, green 2, blue 3, as 3 * 65536 + 2 * 256 + 1. Blue is not
        // masked, so a stored value above 24 bits yields an invalid expected colour and fails.
        EXPECT_EQ(skin.colour(id), QColor(int(v & 0xff), int((v >> 8) & 0xff), int(v >> 16))) << id;
    }
    // Dark text on a light background, so the windows read.
    EXPECT_GT(skin.colour(tv::SkinBackground).lightness(), 170);
    // lightness() runs from 0 to 255; with the background above 170 and text below 90, the two are
    // more than 80 apart.
    EXPECT_LT(skin.colour(tv::SkinText).lightness(), 90);
    EXPECT_LT(skin.colour(tv::SkinText2).lightness(), 90);
}

// Compares the same corner pixel before and after loading. The stored PNG must hold the opaque key
// colour there, which proves that the loader made it transparent and that the picture was not
// transparent already.
TEST_F(SkinWithModule, KeyColoursBecomeTransparent)
{
    const QString module = root.path(QStringLiteral("Tv_Skin.rcc"));
    const tv::Skin skin = tv::Skin::load();
    const struct {
        const char* name;
        QPoint corner;
        QColor key;
    } keyed[] = {{"ChkBox", {0, 0}, QColor(255, 0, 0)},
                 {"bmp_AE", {0, 0}, QColor(255, 255, 255)},
                 {"POP_MEM8", {0, 0}, QColor(192, 192, 192)}};
    for (const auto& k : keyed) {
        const auto* item = tv::findSkinItem(QString::fromLatin1(k.name));
        QImage stored;
        ASSERT_TRUE(stored.loadFromData(raw(module, item->resourcePath()), "PNG")) << k.name;
        EXPECT_EQ(stored.pixelColor(k.corner), k.key) << k.name;
        EXPECT_EQ(stored.pixelColor(k.corner).alpha(), 255) << k.name;
        EXPECT_EQ(skin.image(QLatin1String(k.name)).pixelColor(k.corner).alpha(), 0) << k.name;
    }
    // Each of the three check box states is drawn within its own 16 pixels.
    const QImage boxes = skin.image(QStringLiteral("ChkBox"));
    // The picture is 48 by 16, so frames start at x = 0, 16 and 32. Each must have more than 100
    // of its 256 pixels drawn.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_GT(opaquePixels(boxes.copy(frame * 16, 0, 16, 16)), 100) << frame;
    // The second and third states must also look different from each other.
    EXPECT_NE(boxes.copy(16, 0, 16, 16), boxes.copy(32, 0, 16, 16));
}

TEST_F(SkinWithModule, ReleasedRightAfterItsItemsAreTakenAndLoadsAgain)
{
    // With a list of names, load() takes just those items; the others behave as if the module
    // lacked them, as Prod2 shows below.
    const tv::Skin first = tv::Skin::load({QStringLiteral("Prod1")});
    ASSERT_TRUE(first.loaded());
    EXPECT_TRUE(first.has(QStringLiteral("Prod1")));
    EXPECT_FALSE(first.has(QStringLiteral("Prod2")));
    EXPECT_EQ(first.picture(QStringLiteral("Prod2")).size(), QSize(66, 16));
    // Nothing of the module is left mapped.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/tv_skin_module/strings/1")));
    // The plain paths are checked as well as the prefixed one, in case the module was mapped at
    // the resource root.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/strings/1")));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/bitmaps/Prod1.png")));
    // The module file itself can go; what was taken stays.
    ASSERT_TRUE(QFile::remove(root.path(QStringLiteral("Tv_Skin.rcc"))));
    // Prod1 has 66 * 16 = 1056 pixels; finding over 500 opaque after the file is deleted shows
    // that the skin holds its own copy.
    EXPECT_GT(opaquePixels(first.image(QStringLiteral("Prod1"))), 500);
    // A new load has to go back to the disk and fail, so nothing is served from an earlier load.
    EXPECT_FALSE(tv::Skin::load().loaded());
}

struct Damage {
    const char* note;
    // A plain function pointer, so the lambdas in the table below cannot capture; they work from
    // the good bytes passed in.
    QByteArray (*make)(const QByteArray& good);
    bool mayLoad; // damage that leaves the tree intact may load with some pictures blank
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Damage.
// It makes a failure show the note in place of raw bytes.
void PrintTo(const Damage& d, std::ostream* os)
{
    *os << d.note;
}

class DamagedModule : public SkinWithModule, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(DamagedModule, StartsWithFallbacksAndNeverCrashes)
{
    const QByteArray good = moduleBytes();
    // Replaces the good copy that SetUp() placed in the root.
    ASSERT_TRUE(writeBytes(root.path(QStringLiteral("Tv_Skin.rcc")), GetParam().make(good)));
    const tv::Skin skin = tv::Skin::load();
    // The check goes one way: where mayLoad is true, both outcomes are accepted, and the checks
    // below still apply.
    if (!GetParam().mayLoad) {
        EXPECT_FALSE(skin.loaded());
    }
    for (int id = 1; id <= tv::skinColourCount; ++id)
        EXPECT_TRUE(skin.colour(id).isValid());
    for (const tv::SkinItem& item : tv::skinItems())
        EXPECT_EQ(skin.image(QLatin1String(item.name)).size(), item.size()) << item.name;
}

QByteArray cut(const QByteArray& b, int num, int den)
{
    // Multiplies before dividing, since 1 / 10 alone would be 0 in integers; 1001 bytes cut at 1/2
    // leave 500.
    return b.left(b.size() * num / den);
}
// Overwrites four bytes at an offset in big-endian order, as Qt resource files store numbers:
// 0x7ffffff0 becomes 7f ff ff f0. The array is taken by value, so the caller's good bytes stay
// intact. All four bytes must lie inside the array.
QByteArray withU32(QByteArray b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    return b;
}
quint32 u32(const QByteArray& b, int at)
{
    quint32 v = 0;
    // The inverse of withU32(). The quint8 cast matters where char is signed: a byte such as 0xf0
    // would otherwise be sign-extended and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// The header holds the format version at byte 4 and the offsets of the tree, data and names at 8,
// 12 and 16. The root entry starts at the tree offset, with its child count 6 bytes in and the
// index of its first child 10 bytes in. Index 0 is the root itself, so that case forms a loop
// which a tree walk without a limit would never leave.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedModule,
    ::testing::Values(
        Damage{"an empty file", [](const QByteArray&) { return QByteArray(); }, false},
        Damage{"text where the module should be",
               [](const QByteArray&) { return QByteArray("this is not a skin\r\n").repeated(50); },
               false},
        Damage{"only the header", [](const QByteArray& b) { return b.left(24); }, false},
        Damage{"cut after a tenth", [](const QByteArray& b) { return cut(b, 1, 10); }, false},
        Damage{"cut in the middle", [](const QByteArray& b) { return cut(b, 1, 2); }, false},
        Damage{"cut short of its last bytes", [](const QByteArray& b) { return b.chopped(3); },
               false},
        Damage{"tree offset past the end",
               [](const QByteArray& b) { return withU32(b, 8, 0x7ffffff0u); }, false},
        Damage{"names offset past the end",
               [](const QByteArray& b) { return withU32(b, 16, quint32(b.size()) + 1); }, false},
        Damage{"unknown format version", [](const QByteArray& b) { return withU32(b, 4, 9); },
               false},
        Damage{"root claims a million children",
               [](const QByteArray& b) { return withU32(b, int(u32(b, 8)) + 6, 1000000); }, false},
        Damage{"root's children point back at the root",
               [](const QByteArray& b) { return withU32(b, int(u32(b, 8)) + 10, 0); }, false},
        Damage{"picture data scrambled, tree intact",
               [](const QByteArray& b) {
                   QByteArray d = b;
                   // Starts 40 bytes into the data and stops where the names begin, changing one
                   // byte in seven. XOR with a non-zero value alters each byte it touches, so the
                   // pictures are damaged while the names can still be looked up.
                   for (int i = int(u32(b, 12)) + 40; i < int(u32(b, 16)); i += 7)
                       d[i] = char(d[i] ^ 0x5a);
                   return d;
               },
               true}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The r, g and b values are not looked at when valid is false.
struct ColourCase {
    const char* text;
    bool valid;
    int r, g, b;
};

// The quotes make empty texts and leading blanks visible in a failure message.
void PrintTo(const ColourCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class SkinColourText : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(SkinColourText, ReadAsTheSuiteAlwaysHas)
{
    const ColourCase c = GetParam();
    const auto colour = tv::parseSkinColour(QByteArrayView(c.text));
    // Once this holds, c.valid also says that the optional has a value, so the dereference below
    // is sound.
    ASSERT_EQ(colour.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(*colour, QColor(c.r, c.g, c.b));
        EXPECT_EQ(colour->alpha(), 255);
    }
}

// "4278190335" is cut to 427819033, or 0x19800019: red 0x19 = 25, green 0, blue 0x80 = 128, with
// the top byte dropped. Blanks count towards the nine characters, so nine of them leave no room
// for the 7. Cases are named by row number because GoogleTest does not accept names such as "-1"
// or an empty one.
INSTANTIATE_TEST_SUITE_P(
    Strings, SkinColourText,
    ::testing::Values(ColourCase{"255", true, 255, 0, 0},           // red is the low byte
                      ColourCase{"65280", true, 0, 255, 0},         // green the middle one
                      ColourCase{"16711680", true, 0, 0, 255},      // blue the high one
                      ColourCase{"16777215", true, 255, 255, 255},  //
                      ColourCase{"0", true, 0, 0, 0},               //
                      ColourCase{"  42", true, 42, 0, 0},           // leading blanks skipped
                      ColourCase{"123abc", true, 123, 0, 0},        // stops at the first non-digit
                      ColourCase{"4278190335", true, 25, 0, 128},   // only nine characters count
                      ColourCase{"999999999", true, 255, 201, 154}, // top byte ignored
                      ColourCase{"-1", true, 255, 255, 255},        // as a 32-bit value
                      ColourCase{"+255", true, 255, 0, 0},          //
                      ColourCase{"", false, 0, 0, 0},               // nothing: fallback
                      ColourCase{"blue", false, 0, 0, 0},           //
                      ColourCase{"         7", false, 0, 0, 0}),    // digit past the ninth
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The parameterised cases run under the prefix Strings/, so this plain test can share their suite
// name.
TEST(SkinColourText, WrittenAsTheModuleStoresIt)
{
    EXPECT_EQ(tv::skinColourText(QColor(1, 2, 3)), "197121");
    for (const QColor c : {QColor(221, 229, 238), QColor(0, 0, 0), QColor(255, 255, 255)}) {
        const QByteArray t = tv::skinColourText(c);
        EXPECT_LE(t.size(), 9);
        // Writing and parsing must be exact inverses, at both ends of the range and for a colour
        // with three different channels.
        EXPECT_EQ(tv::parseSkinColour(t), c);
    }
}

} // namespace
