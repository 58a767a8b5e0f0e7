/*
 * Builds a tree of countries and cities from a product list and checks how its boxes and the
 * products' visible flags follow each other. Tree boxes are addressed by position, so the cases
 * first turn a country index or city name into a position with countryAt() and cityAt(), then
 * untick or tick it. The set calls write their result into the record vector handed to them, which
 * shown() reads back, and for whole countries also into a flag vector indexed by country. That
 * second vector outlives the tree: parseProductListFile() uses it to decide what a later list
 * starts out showing.
 */
#include "LocationTree.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using tv::client::LocationTree;
using tv::client::ProductRecord;

namespace
{

// Country indices of the country table whose names sort across each other.
constexpr int kGuinea = 67, kGuineaBissau = 68, kGuineaEquatorial = 69;
// 999 lies beyond the 237 flags the tests use, so unticking this country must hide its product
// without touching the flag vector.
constexpr int kNiger = 124, kNigeria = 125, kUnknown = 999;

// Fills just the fields these tests depend on; the rest of the record keeps its defaults.
ProductRecord product(const char* name, int country, const char* city, bool visible = true)
{
    ProductRecord r;
    r.productName = QString::fromLatin1(name);
    r.country = country;
    r.city = QString::fromLatin1(city);
    r.visible = visible;
    return r;
}

// In list order as the service might send them: a text sort of "country+city" would put
// Conakry and Kankan under "Guinea-Bissau" and Niamey under "Nigeria".
std::vector<ProductRecord> products()
{
    // Products of one country are deliberately not adjacent (Guinea is at 1, 3, 4 and 7), so the
    // tree has to gather them. One test hides records 1 and 3 by position, so a new entry belongs
    // at the end.
    return {product("bissau lamp", kGuineaBissau, "Bissau"),
            product("conakry lamp", kGuinea, "Conakry"),
            product("malabo lamp", kGuineaEquatorial, "Malabo"),
            product("kankan lamp", kGuinea, "Kankan"),
            product("no-city lamp", kGuinea, ""),
            product("lagos lamp", kNigeria, "Lagos"),
            product("niamey lamp", kNiger, "Niamey"),
            product("second conakry lamp", kGuinea, "Conakry"),
            product("stray lamp", kUnknown, "Nowhere")};
}

// "caption: city, city" per country, in tree order.
std::vector<std::string> outline(const LocationTree& tree)
{
    // Uses captions, not names: a product with an empty city shows up here as "(no city)", while
    // its box still has an empty name.
    std::vector<std::string> out;
    for (const auto& c : tree.countries()) {
        std::string line = c.caption.toStdString() + ":";
        for (const auto& city : c.cities)
            line += " " + city.caption.toStdString();
        out.push_back(line);
    }
    return out;
}

// Names come back in list order, not tree order, so expected values must follow the order of
// products().
std::vector<std::string> shown(const std::vector<ProductRecord>& records)
{
    std::vector<std::string> out;
    for (const auto& r : records) {
        if (r.visible)
            out.push_back(r.productName.toStdString());
    }
    return out;
}

// Returns a position for use with countries() and the set calls, not the country index itself. A
// miss marks the test as failed and yields 0, so the caller carries on with the first country.
size_t countryAt(const LocationTree& tree, int index)
{
    for (size_t i = 0; i < tree.countries().size(); ++i) {
        if (tree.countries()[i].index == index)
            return i;
    }
    // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand in
    // a function that returns one.
    ADD_FAILURE() << "no country " << index;
    return 0;
}

// Compares the name rather than the caption, so "" finds the box captioned "(no city)".
size_t cityAt(const LocationTree& tree, size_t country, const char* name)
{
    const auto& cities = tree.countries()[country].cities;
    for (size_t i = 0; i < cities.size(); ++i) {
        if (cities[i].name == QLatin1String(name))
            return i;
    }
    ADD_FAILURE() << "no city " << name;
    return 0;
}

TEST(LocationTree, CitiesStayUnderTheirOwnCountryWhateverTheNamesSort)
{
    const LocationTree tree(products());
    // "Guinea Equatorial" precedes "Guinea-Bissau" because a space sorts before a hyphen. The
    // unknown country comes last although "(" would sort before the letters, so it is not placed
    // by its caption.
    EXPECT_EQ(outline(tree), (std::vector<std::string>{
                                 "Guinea: (no city) Conakry Kankan",
                                 "Guinea Equatorial: Malabo",
                                 "Guinea-Bissau: Bissau",
                                 "Niger: Niamey",
                                 "Nigeria: Lagos",
                                 "(unknown country 999): Nowhere",
                             }));
}

TEST(LocationTree, ABoxIsTickedWhenAProductItCoversIsShown)
{
    auto records = products();
    records[1].visible = false; // one of the two Conakry lamps
    records[3].visible = false; // the only Kankan lamp
    const LocationTree tree(records);
    const size_t guinea = countryAt(tree, kGuinea);
    // One visible product is enough: record 7 keeps Conakry ticked although record 1 is hidden,
    // and Guinea stays ticked with it. Kankan has no other product and loses its tick.
    EXPECT_TRUE(tree.countries()[guinea].ticked);
    EXPECT_TRUE(tree.countries()[guinea].cities[cityAt(tree, guinea, "Conakry")].ticked);
    EXPECT_FALSE(tree.countries()[guinea].cities[cityAt(tree, guinea, "Kankan")].ticked);
}

// One box to untick and the products that must remain visible afterwards.
struct CheckCase {
    const char* name;
    int country;
    const char* city; // nullptr: the country's own box
    std::vector<std::string> stillShown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase; failures then print the case name instead of raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class Unticking : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(Unticking, HidesExactlyWhatTheBoxCovers)
{
    const CheckCase& c = GetParam();
    auto records = products();
    std::vector<bool> flags(237, true);
    LocationTree tree(records);
    const size_t country = countryAt(tree, c.country);
    // Tests the pointer, not the text: "" is a real city box and goes to setCity(), while nullptr
    // selects the whole country.
    if (c.city)
        tree.setCity(country, cityAt(tree, country, c.city), false, records);
    else
        tree.setCountry(country, false, records, flags);
    EXPECT_EQ(shown(records), c.stillShown);
}

// Each list is the nine products less the covered ones: Guinea hides four and leaves five, its
// Conakry box hides two and leaves seven. The names become part of the test names, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    LocationTree, Unticking,
    ::testing::Values(
        CheckCase{"GuineaKeepsItsNeighbours",
                  kGuinea,
                  nullptr,
                  {"bissau lamp", "malabo lamp", "lagos lamp", "niamey lamp", "stray lamp"}},
        CheckCase{"GuineaBissauAlone",
                  kGuineaBissau,
                  nullptr,
                  {"conakry lamp", "malabo lamp", "kankan lamp", "no-city lamp", "lagos lamp",
                   "niamey lamp", "second conakry lamp", "stray lamp"}},
        CheckCase{"EveryProductOfACity",
                  kGuinea,
                  "Conakry",
                  {"bissau lamp", "malabo lamp", "kankan lamp", "no-city lamp", "lagos lamp",
                   "niamey lamp", "stray lamp"}},
        CheckCase{"TheProductWithoutACity",
                  kGuinea,
                  "",
                  {"bissau lamp", "conakry lamp", "malabo lamp", "kankan lamp", "lagos lamp",
                   "niamey lamp", "second conakry lamp", "stray lamp"}},
        CheckCase{"AnUnknownCountry",
                  kUnknown,
                  nullptr,
                  {"bissau lamp", "conakry lamp", "malabo lamp", "kankan lamp", "no-city lamp",
                   "lagos lamp", "niamey lamp", "second conakry lamp"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocationTree, AnUntickedCountryUnticksItsCitiesAndHidesLaterArrivals)
{
    auto records = products();
    std::vector<bool> flags(237, true);
    LocationTree tree(records);
    const size_t guinea = countryAt(tree, kGuinea);
    // Unticking the country has three effects checked below: its city boxes lose their ticks, its
    // products are hidden and its flag is cleared.
    tree.setCountry(guinea, false, records, flags);
    for (const auto& city : tree.countries()[guinea].cities)
        EXPECT_FALSE(city.ticked) << city.caption.toStdString();
    EXPECT_FALSE(flags[kGuinea]);
    EXPECT_TRUE(flags[kGuineaBissau]);

    // ticking one city again shows only that city's products
    tree.setCity(guinea, cityAt(tree, guinea, "Kankan"), true, records);
    std::vector<std::string> guineaShown;
    for (const auto& r : records) {
        if (r.country == kGuinea && r.visible)
            guineaShown.push_back(r.productName.toStdString());
    }
    // The other three Guinea products stay hidden, so ticking a city does not bring back the whole
    // country.
    EXPECT_EQ(guineaShown, std::vector<std::string>{"kankan lamp"});

    // the next list starts with Guinea's products hidden and its neighbours' shown
    const auto next = tv::client::parseProductListFile(
        "9^1^2^Eve^new^67^Conakry^1^3^x^10.0.0.9^NONE??1/1/01^!\r\n"
        "9^1^2^Eve^newer^68^Bissau^1^3^x^10.0.0.9^NONE??1/1/01^!\r\n",
        flags);
    // The Conakry product arrives hidden even though Kankan was ticked again: setCity() is not
    // given the flags, so Guinea's flag is still off.
    ASSERT_EQ(next.size(), 2u);
    EXPECT_FALSE(next[0].visible);
    EXPECT_TRUE(next[1].visible);
}

TEST(LocationTree, SelectAndDeselectAllReachEveryBoxProductAndListedFlag)
{
    auto records = products();
    std::vector<bool> flags(237, true);
    LocationTree tree(records);
    // Only flags of countries present in the tree are written, which is why country 0 keeps its
    // value below.
    tree.setAll(false, records, flags);
    EXPECT_TRUE(shown(records).empty());
    for (const auto& c : tree.countries()) {
        EXPECT_FALSE(c.ticked);
        for (const auto& city : c.cities)
            EXPECT_FALSE(city.ticked);
    }
    EXPECT_FALSE(flags[kGuinea]);
    EXPECT_FALSE(flags[kNiger]);
    EXPECT_TRUE(flags[0]); // a country that has no product here keeps its flag
    tree.setAll(true, records, flags);
    EXPECT_EQ(shown(records).size(), records.size());
    EXPECT_TRUE(flags[kGuinea]);
}

TEST(LocationTree, OutOfRangePositionsChangeNothing)
{
    auto records = products();
    std::vector<bool> flags(237, true);
    LocationTree tree(records);
    // The tree has six countries, so 99 is past the end; the next call uses a valid country with a
    // city position past its three cities.
    tree.setCountry(99, false, records, flags);
    tree.setCity(0, 99, false, records);
    EXPECT_EQ(shown(records).size(), records.size());
    EXPECT_TRUE(LocationTree({}).countries().empty());
}

} // namespace
