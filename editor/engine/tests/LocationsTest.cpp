/*
 * Checks how the list of countries and cities is kept in memory and in Loc.tvr, a little-endian
 * file with a fixed layout. Some tests build a list through resetTo, addCountry and addCity and
 * look at keys, ids, order and limits, or send it through serialize and parse. Others compose file
 * bytes by hand with le and cityName to see what parse keeps of damaged input. The load tests use
 * a temporary root and cover a missing and an unusable file.
 */
#include "Locations.h"
#include "EngineTestUtil.h"
#include "TestRoot.h"
#include "tv/CodePage.h"

#include <QtEndian>
#include <Tv_Countries.h>
#include <gtest/gtest.h>

namespace
{

using namespace tv::editor;
using edtest::rowName;

qint32 intAt(const QByteArray& b, int at)
{
    // There is no bounds check here, so a caller must assert the size of the array first.
    return qFromLittleEndian<qint32>(b.constData() + at);
}

TEST(LocationsFile, CreatedFromTheIdentityWhenMissing)
{
    tvtest::TestRoot root;
    const QString path = root.path("Data/Loc.tvr");
    Locations l;
    ASSERT_TRUE(l.load(path, 12, QStringLiteral("Ghent")));
    const QByteArray b = edtest::readBytes(path);
    // The header holds the default key and city id (8 bytes), the country its key, index and city
    // count (12), the city its id and 32-byte name (36): 56 in all. The reads below rely on this
    // size.
    ASSERT_EQ(b.size(), 8 + 12 + 36);
    EXPECT_EQ(intAt(b, 0), 0);   // default key
    EXPECT_EQ(intAt(b, 4), 0);   // default city id
    EXPECT_EQ(intAt(b, 8), 0);   // country key
    EXPECT_EQ(intAt(b, 12), 12); // country index
    EXPECT_EQ(intAt(b, 16), 1);  // one city
    EXPECT_EQ(intAt(b, 20), 0);  // its id
    EXPECT_EQ(b.mid(24, 32), QByteArray("Ghent") + QByteArray(27, '\0'));
    EXPECT_EQ(l.text(l.defaultLocation()),
              QStringLiteral("Ghent, ") + tv::fromWire(func32_Get_CountrName(12)));
}

TEST(LocationsFile, RoundTripKeepsOrderDefaultAndCutsLongNames)
{
    Locations l;
    l.resetTo(5, QStringLiteral("A"));
    ASSERT_TRUE(l.addCountry(7, {}));
    ASSERT_TRUE(l.addCity(1, 100, QStringLiteral("First")));
    ASSERT_TRUE(l.addCity(1, 101, QString(40, u'x')));
    // After reading, city 100 is second in its list, so a default lost on the way would show up as
    // the first city, 101.
    ASSERT_TRUE(l.setDefault({1, 100}));
    Locations back;
    ASSERT_TRUE(back.parse(l.serialize()));
    ASSERT_EQ(back.countries().size(), 2u);
    EXPECT_EQ(back.countries()[0].key, 1); // new countries at the front
    // Cities go to the front as well, so the one added last comes first. Its 40 characters are cut
    // to 31, leaving the field's last byte for the zero.
    EXPECT_EQ(back.countries()[0].cities[0].name, QString(31, u'x'));
    EXPECT_EQ(back.countries()[0].cities[1].name, QStringLiteral("First"));
    EXPECT_EQ(back.defaultLocation(), (Location{1, 100}));
}

TEST(LocationsRules, CityIdsOfKeyThreeStayInTheirHundredAndAvoidPublishedIds)
{
    Locations l;
    l.resetTo(5, QStringLiteral("A"));
    for (int k = 1; k <= 3; ++k)
        ASSERT_EQ(l.addCountry(k, {}), std::optional<int>(k));
    EXPECT_EQ(l.freeCityId(3, {}), std::optional<int>(300));
    ASSERT_TRUE(l.addCity(3, 300, "a"));
    // 301 is still referred to by a published product.
    EXPECT_EQ(l.freeCityId(3, {301}), std::optional<int>(302));
    // Only freeCityId passes over the published 301; addCity is given no such set and accepts it.
    // With 300 already there, these 99 ids make up the hundred.
    for (int id = 301; id < 400; ++id)
        ASSERT_TRUE(l.addCity(3, id, QStringLiteral("c%1").arg(id)));
    // Full country: the 101st city is refused, and no id is left.
    EXPECT_FALSE(l.addCity(3, 399, "late"));
    EXPECT_FALSE(l.freeCityId(3, {}));
    EXPECT_EQ(
        limitMessage(limit::Cities, "cities"),
        QStringLiteral("A limit of 100 cities encountered!\nTo add cities you must first delete "
                       "one or more cities."));
    EXPECT_EQ(limitTitle("cities"), QStringLiteral("Cities Limit"));
    EXPECT_EQ(limitTitle("countries"), QStringLiteral("Countries Limit"));
    // Ids are tied to their country.
    EXPECT_FALSE(l.addCity(2, 300, "wrong hundred"));
}

TEST(LocationsRules, CountryKeysAvoidPublishedKeysAndStopAtTwenty)
{
    Locations l;
    l.resetTo(5, QStringLiteral("A"));
    // Key 0 belongs to the country from resetTo, and 1 and 2 are held by published products, so 3
    // is the lowest key left.
    EXPECT_EQ(l.addCountry(6, {1, 2}), std::optional<int>(3));
    // With an empty set 1 and 2 are free again: keys 1, 2 and 4 to 19 are exactly enough for these
    // 18 countries.
    for (int i = 0; i < 18; ++i)
        ASSERT_TRUE(l.addCountry(10 + i, {})) << i;
    EXPECT_EQ(l.countries().size(), 20u);
    EXPECT_FALSE(l.addCountry(99, {}));
    // Every free key held by the published log: no key, no country.
    Locations m;
    // This list has a single country, so the refusal below comes from the keys and not from the
    // count of twenty.
    m.resetTo(5, "A");
    QSet<int> all;
    for (int k = 0; k < 20; ++k)
        all.insert(k);
    EXPECT_FALSE(m.addCountry(6, all));
}

struct NameRow {
    const char* note;
    QString text;
    // The city left out of the duplicate search, or -1 for a new one. Lyon is 0 and Nice is 1, so
    // "NICE" clashes when 0 is excepted, while "nice" passes when 1 is.
    int exceptId;
    CityNameCheck result;
    // Expected for refused and cancelled names too, since the trimmed text is handed back whatever
    // the result.
    QString trimmed;
};
// GoogleTest finds this by argument-dependent lookup and prints the note instead of the raw bytes
// of the row.
void PrintTo(const NameRow& r, std::ostream* os)
{
    *os << r.note;
}
class CityNames : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(CityNames, Checked)
{
    Locations l;
    l.resetTo(5, QStringLiteral("Lyon"));
    ASSERT_TRUE(l.addCity(0, 1, QStringLiteral("Nice")));
    QString trimmed;
    EXPECT_EQ(l.checkCityName(0, GetParam().text, GetParam().exceptId, &trimmed),
              GetParam().result);
    EXPECT_EQ(trimmed, GetParam().trimmed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CityNames,
    ::testing::Values(
        NameRow{"plain new name", " \tParis\t ", -1, CityNameCheck::Ok, "Paris"},
        NameRow{"other city in other case", "NICE", 0, CityNameCheck::Duplicate, "NICE"},
        NameRow{"renaming a city to its own name in other case", "nice", 1, CityNameCheck::Ok,
                "nice"},
        NameRow{"empty cancels", "  ", -1, CityNameCheck::Cancel, ""},
        NameRow{"New City cancels in any case", "new city", -1, CityNameCheck::Cancel, "new city"},
        NameRow{"reserved characters", "Par#is", -1, CityNameCheck::Reserved, "Par#is"}),
    rowName<NameRow>);

// Damaged Loc.tvr files: nothing beyond the bytes is trusted.
QByteArray le(std::initializer_list<qint32> values)
{
    QByteArray out;
    for (qint32 v : values) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    return out;
}
QByteArray cityName(const char* n)
{
    QByteArray b(n);
    // Pads the name with zeros to the field's 32 bytes; one longer than 31 would lose its closing
    // zero here.
    b.resize(32, '\0');
    return b;
}

struct LocRow {
    const char* note;
    QByteArray bytes;
    // The expected return value of parse; in the rows below it is true exactly where a country is
    // kept.
    bool usable;
    int countries;
    Location def;
};
void PrintTo(const LocRow& r, std::ostream* os)
{
    *os << r.note;
}
class LocReading : public ::testing::TestWithParam<LocRow>
{
};

TEST_P(LocReading, KeepsWhatIsSound)
{
    Locations l;
    EXPECT_EQ(l.parse(GetParam().bytes), GetParam().usable);
    EXPECT_EQ(int(l.countries().size()), GetParam().countries);
    EXPECT_EQ(l.defaultLocation(), GetParam().def);
}

const QByteArray kCountry0 = le({0, 5, 1}) + le({0}) + cityName("A");
// A country cut short is dropped whole: the second one claims two cities and ends after id 101, so
// its complete city B goes too. A city with a foreign id is dropped alone: 250 lies outside 0 to
// 99, yet country 0 stays. The huge count would need about 77 GB at 36 bytes a city, more than
// 32-bit arithmetic can hold.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocReading,
    ::testing::Values(
        LocRow{"empty file", "", false, 0, {}}, LocRow{"header only", le({0, 0}), false, 0, {}},
        LocRow{"sound file", le({0, 0}) + kCountry0, true, 1, {0, 0}},
        LocRow{"huge city count", le({0, 0}) + le({0, 5, 0x7FFFFFFF}), false, 0, {}},
        LocRow{"negative city count", le({0, 0}) + le({0, 5, -4}), false, 0, {}},
        LocRow{"cut in a city keeps the country before",
               le({0, 0}) + kCountry0 + le({1, 6, 2, 100}) + cityName("B") + le({101}),
               true,
               1,
               {0, 0}},
        LocRow{"key out of range is skipped",
               le({0, 0}) + le({25, 5, 0}) + kCountry0,
               true,
               1,
               {0, 0}},
        LocRow{"duplicate key is skipped", le({0, 0}) + kCountry0 + kCountry0, true, 1, {0, 0}},
        LocRow{"country index out of range is skipped",
               le({0, 0}) + le({1, 9999, 0}) + kCountry0,
               true,
               1,
               {0, 0}},
        LocRow{"city id of another country is left out",
               le({0, 0}) + le({0, 5, 2, 0}) + cityName("A") + le({250}) + cityName("X"),
               true,
               1,
               {0, 0}},
        LocRow{"unknown default falls back to the first city",
               le({4, 444}) + le({2, 5, 1, 201}) + cityName("B"),
               true,
               1,
               {2, 201}},
        LocRow{"name without its zero is cut to 31",
               le({0, 0}) + le({0, 5, 1, 0}) + QByteArray(32, 'n'),
               true,
               1,
               {0, 0}}),
    rowName<LocRow>);

TEST(LocationsFile, UnusableFileIsReplacedByTheIdentity)
{
    tvtest::TestRoot root;
    const QString path = root.path("Data/Loc.tvr");
    // A bare header has no country, so parse refuses it, yet load returns true with the identity's
    // city. A true from load therefore does not mean that the file was readable.
    ASSERT_TRUE(edtest::writeBytes(path, le({0, 0})));
    Locations l;
    ASSERT_TRUE(l.load(path, 12, "Ghent"));
    ASSERT_EQ(l.countries().size(), 1u);
    EXPECT_EQ(l.countries()[0].cities[0].name, QStringLiteral("Ghent"));
}

} // namespace
