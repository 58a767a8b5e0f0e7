// The editor's files at both sides of every width, count and window they hold: the 1440-byte
// record image field by field, the 524-byte file entries, the product page trailer over its
// 44 bytes and its stamp window, the 16-bit value lengths, the locations' 20 countries,
// 100 cities and 31-character names, and the published-categories file's id range.

#include "EngineTestUtil.h"
#include "FilesLog.h"
#include "Locations.h"
#include "ProductList.h"
#include "ProductPage.h"
#include "PublishedLog.h"

#include "Tv_Category.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace tv::editor;

std::string named(const char* name)
{
    return name;
}

// ---- the record image

enum class Text { Name, Price, WebSite, Page, Picture, Updated };

struct ImageCase {
    const char* name;
    Text field;
    int at;   // offset of the field in the image
    int size; // bytes of the field, its zero included
    int chars;
};

QString& textOf(ProductRecord& r, Text f)
{
    switch (f) {
    case Text::Name:
        return r.name;
    case Text::Price:
        return r.price;
    case Text::WebSite:
        return r.webSite;
    case Text::Page:
        return r.page;
    case Text::Picture:
        return r.picture;
    case Text::Updated:
        return r.updated;
    }
    return r.name;
}

class ImageWidths : public testing::TestWithParam<ImageCase>
{
};

// A text of the field's size less one fills it up to its zero; one character more is cut to
// that. The rest of the image is exactly as for an empty text.
TEST_P(ImageWidths, TextFillsItsFieldUpToTheZero)
{
    const ImageCase c = GetParam();
    ProductRecord r;
    textOf(r, c.field) = QString(c.chars, QChar(u'k'));
    const QByteArray image = r.toImage();
    ASSERT_EQ(image.size(), kRecordImageSize);

    ProductRecord empty;
    textOf(empty, c.field).clear();
    QByteArray want = empty.toImage();
    const int kept = std::min(c.chars, c.size - 1);
    std::memset(want.data() + c.at, 'k', size_t(kept));
    EXPECT_EQ(image, want);
    EXPECT_EQ(image[c.at + c.size - 1], '\0') << "the field keeps its zero";

    ProductRecord back = ProductRecord::fromImage(image);
    EXPECT_EQ(textOf(back, c.field), QString(kept, QChar(u'k')));
    // An image written elsewhere without the zero is read up to the field's end less one.
    QByteArray full = want;
    std::memset(full.data() + c.at, 'k', size_t(c.size));
    ProductRecord unended = ProductRecord::fromImage(full);
    EXPECT_EQ(textOf(unended, c.field), QString(c.size - 1, QChar(u'k')));
}

INSTANTIATE_TEST_SUITE_P(Fields, ImageWidths,
                         testing::Values(ImageCase{"Name103", Text::Name, 4, 104, 103},
                                         ImageCase{"Name104", Text::Name, 4, 104, 104},
                                         ImageCase{"Price15", Text::Price, 112, 16, 15},
                                         ImageCase{"Price16", Text::Price, 112, 16, 16},
                                         ImageCase{"WebSite260", Text::WebSite, 132, 261, 260},
                                         ImageCase{"WebSite261", Text::WebSite, 132, 261, 261},
                                         ImageCase{"Page512", Text::Page, 393, 513, 512},
                                         ImageCase{"Page513", Text::Page, 393, 513, 513},
                                         ImageCase{"Picture512", Text::Picture, 906, 513, 512},
                                         ImageCase{"Picture513", Text::Picture, 906, 513, 513},
                                         ImageCase{"Updated8", Text::Updated, 1419, 9, 8},
                                         ImageCase{"Updated9", Text::Updated, 1419, 9, 9}),
                         [](const auto& info) { return named(info.param.name); });

// The whole image of a record with every number set, byte for byte against the layout.
TEST(ImageWhole, EveryByteInItsPlace)
{
    ProductRecord r;
    r.flags = 0x3fe;
    r.name = QStringLiteral("Lamp");
    r.category = -2;
    r.price = QStringLiteral("12");
    r.currency = 0xfffffffe;
    r.webSite = QStringLiteral("w");
    r.page = QStringLiteral("p");
    r.picture = QStringLiteral("q");
    r.updated = QStringLiteral("03/04/26");
    r.countryKey = 19;
    r.cityId = 1999;
    QByteArray want(1440, '\0');
    auto u32 = [&](int at, quint32 v) { qToLittleEndian<quint32>(v, want.data() + at); };
    auto text = [&](int at, const char* s) { std::memcpy(want.data() + at, s, std::strlen(s)); };
    u32(0, 0x3fe);
    text(4, "Lamp");
    u32(108, quint32(-2));
    text(112, "12");
    u32(128, 0xfffffffe);
    text(132, "w");
    text(393, "p");
    text(906, "q");
    text(1419, "03/04/26");
    u32(1428, 19);
    u32(1432, 1999);
    EXPECT_EQ(r.toImage(), want);
    const ProductRecord back = ProductRecord::fromImage(want);
    EXPECT_TRUE(back.sameContent(r));
    EXPECT_EQ(back.flags, r.flags);
    EXPECT_EQ(back.updated, r.updated);
}

struct CountCase {
    const char* name;
    int bytes;
    int whole;
};

class PublishedLogSizes : public testing::TestWithParam<CountCase>
{
};

TEST_P(PublishedLogSizes, WholeImagesOnly)
{
    ProductRecord r;
    r.name = QStringLiteral("Lamp");
    const QByteArray image = r.toImage();
    QByteArray bytes;
    while (bytes.size() < GetParam().bytes)
        bytes += image;
    bytes.truncate(GetParam().bytes);
    const PublishedLog log = PublishedLog::parse(bytes);
    ASSERT_EQ(int(log.records.size()), GetParam().whole);
    for (const ProductRecord& got : log.records)
        EXPECT_EQ(got.name, QStringLiteral("Lamp"));
}

INSTANTIATE_TEST_SUITE_P(Cuts, PublishedLogSizes,
                         testing::Values(CountCase{"Empty", 0, 0}, CountCase{"ByteShort", 1439, 0},
                                         CountCase{"One", 1440, 1}, CountCase{"BytePast", 1441, 1},
                                         CountCase{"SecondByteShort", 2879, 1},
                                         CountCase{"Two", 2880, 2}),
                         [](const auto& info) { return named(info.param.name); });

// ---- the files log

class FilesLogSizes : public testing::TestWithParam<CountCase>
{
};

TEST_P(FilesLogSizes, WholeEntriesOnly)
{
    FilesLog one;
    one.entries.push_back({mark::InUse, {QStringLiteral("a.htm"), 7, 9}});
    QByteArray bytes;
    while (bytes.size() < GetParam().bytes)
        bytes += one.serialize();
    bytes.truncate(GetParam().bytes);
    EXPECT_EQ(int(FilesLog::parse(bytes).entries.size()), GetParam().whole);
}

INSTANTIATE_TEST_SUITE_P(Cuts, FilesLogSizes,
                         testing::Values(CountCase{"Empty", 0, 0}, CountCase{"ByteShort", 523, 0},
                                         CountCase{"One", 524, 1}, CountCase{"BytePast", 525, 1},
                                         CountCase{"SecondByteShort", 1047, 1},
                                         CountCase{"Two", 1048, 2}),
                         [](const auto& info) { return named(info.param.name); });

struct NameCase {
    const char* name;
    int chars;
    int kept;
};

class FilesLogNames : public testing::TestWithParam<NameCase>
{
};

// The name field is 512 bytes with its zero: 511 characters are kept, more are cut. The
// whole entry is checked byte for byte.
TEST_P(FilesLogNames, CutToTheFieldLessItsZero)
{
    FilesLog log;
    log.entries.push_back(
        {0x01020304, {QString(GetParam().chars, QChar(u'f')), 0xa1b2c3d4, 0x0badf00d}});
    const QByteArray bytes = log.serialize();
    QByteArray want(524, '\0');
    qToLittleEndian<quint32>(0x01020304, want.data());
    std::memset(want.data() + 4, 'f', size_t(GetParam().kept));
    qToLittleEndian<quint32>(0xa1b2c3d4, want.data() + 516);
    qToLittleEndian<quint32>(0x0badf00d, want.data() + 520);
    EXPECT_EQ(bytes, want);
    const FilesLog back = FilesLog::parse(bytes);
    ASSERT_EQ(back.entries.size(), 1u);
    EXPECT_EQ(back.entries[0].file.name, QString(GetParam().kept, QChar(u'f')));
    EXPECT_EQ(back.entries[0].mark, 0x01020304u);
    EXPECT_EQ(back.entries[0].file.size, 0xa1b2c3d4u);
    EXPECT_EQ(back.entries[0].file.time, 0x0badf00du);
}

INSTANTIATE_TEST_SUITE_P(Widths, FilesLogNames,
                         testing::Values(NameCase{"OneChar", 1, 1}, NameCase{"Fits511", 511, 511},
                                         NameCase{"Cut512", 512, 511},
                                         NameCase{"Cut600", 600, 511}),
                         [](const auto& info) { return named(info.param.name); });

// ---- the product page trailer

PageFields lamp()
{
    PageFields f;
    f.status = 1;
    f.price = QStringLiteral("45");
    f.currency = 166;
    f.webSite = QStringLiteral("www.example.org");
    f.title = QStringLiteral("Brass lamp");
    f.text = QStringLiteral("Solid brass.");
    f.email = QStringLiteral("dan@example.org");
    f.picture = QStringLiteral("lamp.jpg");
    f.number = QStringLiteral("5120");
    f.nickname = QStringLiteral("Dan");
    f.webSiteHost = QStringLiteral("example.org");
    return f;
}

constexpr quint32 kStamp = 1798761600;

// The 44 bytes: "<!--", two zero bytes, seven (offset, length) pairs in the order status,
// price, title, picture, text, e-mail, web site, two zero bytes, the stamp, "-->" and a zero.
TEST(PageTrailer, All44Bytes)
{
    const QByteArray page = productPageBytes(lamp(), kStamp).value();
    ASSERT_GT(page.size(), kTrailerSize);
    const QByteArray t = page.right(kTrailerSize);
    const QByteArray body = page.chopped(kTrailerSize);
    EXPECT_EQ(t.left(6), QByteArray("<!--\0\0", 6));
    const QByteArray values[] = {"forsale_big.jpg", "45 USD",          "Brass lamp",     "lamp.jpg",
                                 "Solid brass.",    "dan@example.org", "www.example.org"};
    for (int e = 0; e < 7; ++e) {
        const quint16 off = qFromLittleEndian<quint16>(t.constData() + 6 + 4 * e);
        const quint16 len = qFromLittleEndian<quint16>(t.constData() + 8 + 4 * e);
        EXPECT_EQ(body.mid(off, len), values[e]) << "pair " << e;
    }
    EXPECT_EQ(t.mid(34, 2), QByteArray(2, '\0'));
    EXPECT_EQ(qFromLittleEndian<quint32>(t.constData() + 36), kStamp);
    EXPECT_EQ(t.mid(40), QByteArray("-->\0", 4));
}

// Each of the eight marker bytes counts: one changed makes the page a foreign file.
TEST(PageTrailer, EveryMarkerByteCounts)
{
    const QByteArray page = productPageBytes(lamp(), kStamp).value();
    ASSERT_TRUE(trailerValid(page, kStamp));
    const qsizetype t = page.size() - kTrailerSize;
    for (int i : {0, 1, 2, 3, 40, 41, 42, 43}) {
        QByteArray other = page;
        other[t + i] = char(other[t + i] ^ 0x20);
        EXPECT_FALSE(trailerValid(other, kStamp)) << "trailer byte " << i;
        EXPECT_EQ(parseProductPage(other, kStamp).error, PageReadError::Invalid);
    }
    EXPECT_FALSE(trailerValid(page.right(kTrailerSize - 1), kStamp));
    EXPECT_TRUE(trailerValid(page.right(kTrailerSize), kStamp));
}

struct StampCase {
    const char* name;
    qint64 writeTime;
    quint32 stamp;
    bool valid;
};

class StampWindow : public testing::TestWithParam<StampCase>
{
};

// The file's write time may lie up to 5 s on either side of the stamp, also where the
// 32-bit stamp wraps.
TEST_P(StampWindow, FiveSecondsEitherSide)
{
    const QByteArray page = productPageBytes(lamp(), GetParam().stamp).value();
    EXPECT_EQ(trailerValid(page, GetParam().writeTime), GetParam().valid);
    EXPECT_EQ(parseProductPage(page, GetParam().writeTime).error == PageReadError::None,
              GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Window, StampWindow,
    testing::Values(StampCase{"Same", kStamp, kStamp, true},
                    StampCase{"FiveLater", kStamp + 5, kStamp, true},
                    StampCase{"SixLater", kStamp + 6, kStamp, false},
                    StampCase{"FiveEarlier", kStamp - 5, kStamp, true},
                    StampCase{"SixEarlier", kStamp - 6, kStamp, false},
                    StampCase{"SixtyLater", kStamp + 60, kStamp, false},
                    StampCase{"SixtyEarlier", kStamp - 60, kStamp, false},
                    StampCase{"FiveLaterAcrossTheWrap", 0x100000003LL, 0xfffffffe, true},
                    StampCase{"SixLaterAcrossTheWrap", 0x100000004LL, 0xfffffffe, false},
                    StampCase{"FiveEarlierAcrossTheWrap", 0xfffffffdLL, 2, true},
                    StampCase{"SixEarlierAcrossTheWrap", 0xfffffffcLL, 2, false}),
    [](const auto& info) { return named(info.param.name); });

struct LengthCase {
    const char* name;
    int textBytes;
    bool made;
};

class ValueLengths : public testing::TestWithParam<LengthCase>
{
};

// A value's length is kept in 16 bits: 65535 bytes go, 65536 do not, and the page then is
// not made at all.
TEST_P(ValueLengths, SixteenBitsAtMost)
{
    PageFields f = lamp();
    f.text = QString(GetParam().textBytes, QChar(u't'));
    const auto page = productPageBytes(f, kStamp);
    ASSERT_EQ(page.has_value(), GetParam().made);
    if (!page)
        return;
    const PageRead r = parseProductPage(*page, kStamp);
    ASSERT_EQ(r.error, PageReadError::None);
    EXPECT_EQ(r.content.text.size(), GetParam().textBytes);
    EXPECT_EQ(r.content.email, QStringLiteral("dan@example.org")) << "found past the text";
}

INSTANTIATE_TEST_SUITE_P(Lengths, ValueLengths,
                         testing::Values(LengthCase{"Most", 65535, true},
                                         LengthCase{"OnePast", 65536, false}),
                         [](const auto& info) { return named(info.param.name); });

// ---- locations

// Twenty countries; the twenty-first is refused, and so is any once the keys 0-19 are used.
TEST(LocationLimits, TwentyCountries)
{
    Locations l;
    l.resetTo(0, QStringLiteral("A"));
    for (int i = 1; i < 20; ++i)
        ASSERT_TRUE(l.addCountry(i, {}).has_value()) << "country " << i + 1;
    EXPECT_EQ(l.countries().size(), 20u);
    EXPECT_FALSE(l.addCountry(30, {}).has_value());
    EXPECT_EQ(l.countries().size(), 20u);
    EXPECT_FALSE(l.freeCountryKey({}).has_value());

    Locations few;
    few.resetTo(0, QStringLiteral("A"));
    QSet<int> used;
    for (int k = 1; k < 19; ++k)
        used.insert(k);
    EXPECT_EQ(few.freeCountryKey(used), 19);
    used.insert(19);
    EXPECT_FALSE(few.freeCountryKey(used).has_value());
}

// A hundred cities in a country, ids key*100 to key*100+99; the 101st is refused, as is an
// id of another hundred.
TEST(LocationLimits, HundredCitiesInTheirHundred)
{
    Locations l;
    l.resetTo(0, QStringLiteral("A"));
    const int key = l.addCountry(7, {}).value();
    EXPECT_FALSE(l.addCity(key, key * 100 - 1, QStringLiteral("below")));
    EXPECT_FALSE(l.addCity(key, key * 100 + 100, QStringLiteral("above")));
    for (int i = 0; i < 100; ++i) {
        const auto id = l.freeCityId(key, {});
        ASSERT_TRUE(id.has_value()) << "city " << i + 1;
        EXPECT_EQ(*id, key * 100 + i);
        ASSERT_TRUE(l.addCity(key, *id, QStringLiteral("c%1").arg(i)));
    }
    EXPECT_FALSE(l.freeCityId(key, {}).has_value());
    EXPECT_FALSE(l.addCity(key, key * 100 + 99, QStringLiteral("again")));
    EXPECT_EQ(l.country(key)->cities.size(), 100u);

    // Read back: all hundred survive a save and a load.
    Locations back;
    ASSERT_TRUE(back.parse(l.serialize()));
    EXPECT_EQ(back.country(key)->cities.size(), 100u);
}

struct CityNameCase {
    const char* name;
    int chars;
    int kept;
};

class CityNameWidths : public testing::TestWithParam<CityNameCase>
{
};

// City names hold 31 characters, in memory, in Loc.tvr and read back.
TEST_P(CityNameWidths, ThirtyOneCharacters)
{
    Locations l;
    l.resetTo(0, QString(GetParam().chars, QChar(u'c')));
    EXPECT_EQ(l.city({0, 0})->name.size(), GetParam().kept);
    ASSERT_TRUE(l.addCity(0, 1, QString(GetParam().chars, QChar(u'd'))));
    EXPECT_EQ(l.city({0, 1})->name.size(), GetParam().kept);
    Locations back;
    ASSERT_TRUE(back.parse(l.serialize()));
    EXPECT_EQ(back.city({0, 0})->name, QString(GetParam().kept, QChar(u'c')));
    EXPECT_EQ(back.city({0, 1})->name, QString(GetParam().kept, QChar(u'd')));
}

INSTANTIATE_TEST_SUITE_P(Widths, CityNameWidths,
                         testing::Values(CityNameCase{"Thirty", 30, 30},
                                         CityNameCase{"ThirtyOne", 31, 31},
                                         CityNameCase{"ThirtyTwo", 32, 31}),
                         [](const auto& info) { return named(info.param.name); });

// Loc.tvr that claims a 21st country or a 101st city: only the first twenty countries and
// the first hundred cities of each are taken.
TEST(LocationLimits, FileWithMoreThanTheLimitsKeepsTheLimits)
{
    QByteArray bytes;
    auto putInt = [&](qint32 v) {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        bytes.append(b, 4);
    };
    auto putCity = [&](int id) {
        putInt(id);
        QByteArray name = "c" + QByteArray::number(id);
        name.resize(32, '\0');
        bytes += name;
    };
    putInt(0);
    putInt(0);
    // Country key 0 with 101 cities.
    putInt(0);
    putInt(5);
    putInt(101);
    for (int i = 0; i < 101; ++i)
        putCity(i);
    // Keys 1-19 with one city each, then a 21st country.
    for (int k = 1; k < 20; ++k) {
        putInt(k);
        putInt(5 + k);
        putInt(1);
        putCity(k * 100);
    }
    putInt(20);
    putInt(40);
    putInt(1);
    putCity(2000);
    Locations l;
    ASSERT_TRUE(l.parse(bytes)) << "the file's layout";
    EXPECT_EQ(l.countries().size(), 20u);
    EXPECT_EQ(l.country(0)->cities.size(), 100u);
    EXPECT_FALSE(l.contains({0, 100}));
    EXPECT_TRUE(l.contains({0, 99}));
    EXPECT_TRUE(l.contains({19, 1900}));
    EXPECT_EQ(l.country(20), nullptr);
}

// Country keys run 0-19 in the file too: a country with key 20 is left out even when
// there is room for it, one with key 19 is taken.
TEST(LocationLimits, FileCountryKeysZeroToNineteen)
{
    QByteArray bytes;
    auto putInt = [&](qint32 v) {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        bytes.append(b, 4);
    };
    auto putCountry = [&](int key) {
        putInt(key);
        putInt(5);
        putInt(1);
        putInt(key * 100);
        QByteArray name = "c" + QByteArray::number(key);
        name.resize(32, '\0');
        bytes += name;
    };
    putInt(0);
    putInt(0);
    putCountry(0);
    putCountry(20);
    putCountry(19);
    putCountry(-1);
    Locations l;
    ASSERT_TRUE(l.parse(bytes));
    EXPECT_EQ(l.countries().size(), 2u);
    EXPECT_NE(l.country(0), nullptr);
    EXPECT_NE(l.country(19), nullptr);
    EXPECT_EQ(l.country(20), nullptr);
    EXPECT_EQ(l.country(-1), nullptr);
}

// ---- the published-categories file

struct PronCase {
    const char* name;
    int category;
    bool listed;
};

class PronRange : public testing::TestWithParam<PronCase>
{
};

// Ids 1 to the catalogue's highest id are listed; 0 and one past the highest are not.
TEST_P(PronRange, IdsOfTheCatalogueOnly)
{
    const int highest = func32_Get_MaxIDOfCat();
    ASSERT_EQ(highest, 433);
    ProductRecord r;
    r.category = GetParam().category;
    const QByteArray want =
        GetParam().listed ? "1\r\n" + QByteArray::number(GetParam().category) : QByteArray("0");
    EXPECT_EQ(pronBytes({r}), want);
}

INSTANTIATE_TEST_SUITE_P(Ids, PronRange,
                         testing::Values(PronCase{"Zero", 0, false}, PronCase{"First", 1, true},
                                         PronCase{"Highest", 433, true},
                                         PronCase{"PastTheHighest", 434, false},
                                         PronCase{"Negative", -1, false}),
                         [](const auto& info) { return named(info.param.name); });

} // namespace
