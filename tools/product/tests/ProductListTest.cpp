/*
 * Feeds fixed bytes to the product tool's parsers and text helpers and compares what comes out,
 * with no window and no network. Command lines and whole lists run as tables of rows, where a
 * row's note also becomes part of its test name; single records, refusals, texts and the location
 * file have tests of their own. The lamp and bike records are shared by several tests, so changing
 * one changes what those tests expect. The location tests put their file together from le() and
 * city().
 */
#include "ProductList.h"
#include "QtPrinters.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cctype>

namespace
{

using namespace tv::product;

// Googletest accepts only letters, digits and underscores here, so "host name instead of an IP"
// becomes host_name_instead_of_an_IP. Notes within one table must still differ after this
// replacement, because duplicate test names are refused.
template <typename Row> std::string rowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name;
    // The cast is needed for bytes above 0x7f: isalnum is undefined for a negative char.
    for (const char* c = info.param.note; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Eleven fields parted by ten carets, between ":" and "#": flags, name, category, price, currency,
// web site, page, picture, date, country key, city id. Flags 10 read as status 1 and advertised.
const QByteArray kLamp =
    ":10^Brass desk lamp^12^45^166^www.example.org^lamp.htm^lamp.jpg^14/12/26^0^3#";
// Price, web site, page and picture are empty, but their carets stay so that the later fields keep
// their places. Flags 3 also give status 1, but not advertised.
const QByteArray kBike = ":3^Road bike^40^^0^^^^02/11/26^1^100#";

// ---- command line ------------------------------------------------------------------------------

struct CommandRow {
    const char* note;
    const char* line;
    // When false, the three expected texts below are not compared.
    bool ok;
    const char* ip;
    const char* nickname;
    const char* number;
};
void PrintTo(const CommandRow& r, std::ostream* os)
{
    *os << r.note;
}
class Command : public ::testing::TestWithParam<CommandRow>
{
};
TEST_P(Command, Parse)
{
    const CommandRow& r = GetParam();
    const auto c = parseCommandLine(QString::fromLatin1(r.line));
    // Fatal on purpose: a mismatch ends the test here, so c is read below only when it holds a
    // value.
    ASSERT_EQ(c.has_value(), r.ok);
    if (!c)
        return;
    EXPECT_EQ(c->ip, QString::fromLatin1(r.ip));
    EXPECT_EQ(c->nickname, QString::fromLatin1(r.nickname));
    EXPECT_EQ(c->number, QString::fromLatin1(r.number));
}
// In the nickname row the carriage return, line feed and comma each turn into "-", so the name
// keeps its nine characters; left raw, they would end the TVP line early and begin another. Other
// bad input is refused, not repaired.
INSTANTIATE_TEST_SUITE_P(
    Rows, Command,
    ::testing::Values(
        CommandRow{"as the main client writes it", "10.0.0.7^Ann^7001#", true, "10.0.0.7", "Ann",
                   "7001"},
        CommandRow{"without the closing hash", "10.0.0.7^Ann^7001", true, "10.0.0.7", "Ann",
                   "7001"},
        CommandRow{"nickname that could break the request line", "10.0.0.7^An\r\nTVR,x^7001#", true,
                   "10.0.0.7", "An--TVR-x", "7001"},
        CommandRow{"host name instead of an IP", "evil.example^Ann^7001#", false, "", "", ""},
        CommandRow{"number with letters", "10.0.0.7^Ann^70a1#", false, "", "", ""},
        CommandRow{"empty nickname", "10.0.0.7^^7001#", false, "", "", ""},
        CommandRow{"a field too many", "10.0.0.7^Ann^7001^x#", false, "", "", ""},
        CommandRow{"nothing", "", false, "", "", ""}),
    rowName<CommandRow>);

TEST(Request, TvpLine)
{
    // The address only says whom to connect to; the line itself carries just nickname and number.
    EXPECT_EQ(productListRequest({"10.0.0.7", "Ann", "7001"}), "TVP,Ann^7001\r\n");
}

// ---- Pra.tvr ------------------------------------------------------------------------------------

struct ListRow {
    const char* note;
    QByteArray bytes;
    ListRead read;
    int count;
    // Counts records that were begun with ":" but could not be used. Stray text between records is
    // not counted; it ends the reading as Broken.
    int dropped;
    const char* firstName;
};
void PrintTo(const ListRow& r, std::ostream* os)
{
    *os << r.note;
}
class PraList : public ::testing::TestWithParam<ListRow>
{
};
TEST_P(PraList, Read)
{
    const ListRow& r = GetParam();
    const ProductList l = parseProductList(r.bytes);
    EXPECT_EQ(l.read, r.read);
    EXPECT_EQ(int(l.products.size()), r.count);
    EXPECT_EQ(l.dropped, r.dropped);
    // The count check above does not stop the test, so front() needs this guard when a list comes
    // out empty by mistake.
    if (!l.products.empty()) {
        EXPECT_EQ(l.products.front().name, QString::fromUtf8(r.firstName));
    }
}
// A bad record costs only itself, while text outside a record stops the reading and keeps what
// came before. The euro literal is split after \x80, and the binary one after \x7f, because a hex
// escape swallows every hex digit that follows, here the 5 and the E. The binary row passes its
// length, 15, since its zero bytes would otherwise end the array early.
INSTANTIATE_TEST_SUITE_P(
    Rows, PraList,
    ::testing::Values(ListRow{"two records as written on disk",
                              "Dan\r\n" + kLamp + "\r\n" + kBike + "\r\n", ListRead::Ok, 2, 0,
                              "Brass desk lamp"},
                      ListRow{"line feeds only", "Dan\n" + kLamp + "\n" + kBike + "\n",
                              ListRead::Ok, 2, 0, "Brass desk lamp"},
                      ListRow{"no line end after the last record", "Dan\r\n" + kLamp, ListRead::Ok,
                              1, 0, "Brass desk lamp"},
                      ListRow{"last record cut off before its hash",
                              "Dan\r\n" + kLamp + "\r\n" + kBike.left(20), ListRead::Ok, 1, 1,
                              "Brass desk lamp"},
                      ListRow{"eleven carets: dropped, the next one read",
                              "Dan\r\n:10^x^1^^0^^^^01/01/26^0^0^9#\r\n" + kBike + "\r\n",
                              ListRead::Ok, 1, 1, "Road bike"},
                      ListRow{"garbage between records keeps those before",
                              "Dan\r\n" + kLamp + "\r\nHELLO WORLD\r\n" + kBike, ListRead::Broken,
                              1, 0, "Brass desk lamp"},
                      ListRow{"a peer's 0x80 is the euro",
                              "Dan\r\n:10^Tea set \x80"
                              "5^1^^0^^^^01/01/26^0^0#\r\n",
                              ListRead::Ok, 1, 0, "Tea set €5"},
                      ListRow{"nickname line only", "Dan\r\n", ListRead::Ok, 0, 0, ""},
                      ListRow{"no line feed in the first 1024 bytes", QByteArray(2000, 'A'),
                              ListRead::NoHeader, 0, 0, ""},
                      ListRow{"nothing", "", ListRead::Empty, 0, 0, ""},
                      ListRow{"binary bytes",
                              QByteArray("\x7f"
                                         "ELF\x02\x01\n\x00\x00:\xff^^#\x00",
                                         15),
                              ListRead::Broken, 0, 1, ""},
                      ListRow{"a web page instead", "<html>\n<body>hello</body></html>",
                              ListRead::Broken, 0, 0, ""}),
    rowName<ListRow>);

TEST(PraList, FieldsOfARecord)
{
    const ProductList l = parseProductList("Dan\r\n" + kLamp + "\r\n" + kBike + "\r\n");
    // Fatal, because both records are indexed below.
    ASSERT_EQ(l.products.size(), 2u);
    EXPECT_EQ(l.nickname, QStringLiteral("Dan"));
    const Product& lamp = l.products[0];
    EXPECT_EQ(lamp.flags, 10u);
    EXPECT_EQ(lamp.status(), 1);
    EXPECT_TRUE(lamp.advertised());
    EXPECT_EQ(lamp.category, 12);
    EXPECT_EQ(lamp.price, QStringLiteral("45"));
    EXPECT_EQ(lamp.currency, 166);
    EXPECT_EQ(lamp.webSite, QStringLiteral("www.example.org"));
    EXPECT_EQ(lamp.page, QStringLiteral("lamp.htm"));
    EXPECT_EQ(lamp.picture, QStringLiteral("lamp.jpg"));
    EXPECT_EQ(lamp.updated, QStringLiteral("14/12/26"));
    EXPECT_EQ(lamp.countryKey, 0);
    EXPECT_EQ(lamp.cityId, 3);
    const Product& bike = l.products[1];
    EXPECT_EQ(bike.status(), 1);
    EXPECT_FALSE(bike.advertised());
    EXPECT_TRUE(bike.price.isEmpty());
    EXPECT_FALSE(bike.hasPage());
    EXPECT_EQ(priceText(bike), QStringLiteral("n/a"));
    EXPECT_EQ(priceText(lamp), QStringLiteral("45 USD"));
}

TEST(PraList, HostileFieldsStayHarmless)
{
    const QByteArray name(5000, 'N');
    // Flags and city id lie beyond 32 bits (2147483648 is one past the largest signed value); what
    // they become is not checked, only that the record is kept. The two control characters in the
    // name each turn into a space, which gives "Lamp", two blanks and "[2J".
    const ProductList l = parseProductList("Dan\r\n:99999999999999^Lamp\x01\x1b[2J^-5^1e9^99999^^.."
                                           "/../etc/passwd^^x^-1^2147483648#\r\n:2^" +
                                           name + "^1^^0^^^^^0^0#\r\n");
    ASSERT_EQ(l.products.size(), 1u) << "the 5000-character record is beyond any real one";
    const Product& p = l.products[0];
    EXPECT_EQ(p.name, QStringLiteral("Lamp  [2J"));
    EXPECT_EQ(priceText(p), QStringLiteral("1e9 n/a")) << "currency index out of the table";
    EXPECT_EQ(categoryText(p.category), QStringLiteral("Unknown category (-5)"));
    // The page name is put after the fixed host and port, so its "../" parts remain path text and
    // cannot change which computer is asked.
    EXPECT_EQ(pageAddress({"10.0.0.7", "Ann", "7001"}, p.page),
              QStringLiteral("http://10.0.0.7:1360/../../etc/passwd^Ann^7001"))
        << "whatever the page is called, it is asked of the same fellow";
}

TEST(Refusal, StatusBodiesOfThePersonalWebServer)
{
    EXPECT_EQ(serverRefusal("<body><h1>313 Temporary Forbidden</h1></body>"),
              std::optional<QString>(QStringLiteral("313 Temporary Forbidden")));
    EXPECT_EQ(serverRefusal("<body><h1>404 Not Found</h1></body>"),
              std::optional<QString>(QStringLiteral("404 Not Found")));
    // A real list gives no refusal, which is how the two kinds of reply are told apart.
    EXPECT_FALSE(serverRefusal("Dan\r\n" + kLamp).has_value());
}

TEST(Texts, CategoryCurrencyCountry)
{
    // The arrow joins the levels of a category path; an index without a category gives the
    // "Unknown category" text with its number instead.
    EXPECT_TRUE(categoryText(12).contains(QStringLiteral(" -> ")))
        << categoryText(12).toStdString();
    EXPECT_EQ(categoryText(0), QStringLiteral("Unknown category (0)"));
    EXPECT_EQ(countryName(88), QStringLiteral("Korea North"));
    EXPECT_EQ(countryName(236), QStringLiteral("n/a"));
    Product p;
    p.price = QStringLiteral("45");
    p.currency = 166;
    EXPECT_EQ(currencyLongName(p), QStringLiteral("American Dollar"));
}

// ---- Loc.tvr ------------------------------------------------------------------------------------

QByteArray le(qint32 v)
{
    // Four bytes must exist before the write, as qToLittleEndian does not grow the array. le(17)
    // gives 11 00 00 00 in hex on a host of either byte order.
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// One city entry of 36 bytes: the id, then the name padded with zeros to 32. A name of 32 or more
// bytes would be cut and left without a closing zero.
QByteArray city(qint32 id, const char* name)
{
    QByteArray n(name);
    n.resize(32, '\0');
    return le(id) + n;
}

// Two numbers name the default country key and city id; then each country brings its key, its
// index in the country table, its city count and its cities. Keys and indexes differ: key 1 is
// index 62, Germany. In all 8 + 48 + 84 = 140 bytes.
QByteArray locFile()
{
    return le(0) + le(3) +                                                  // default: Ghent
           le(1) + le(62) + le(1) + city(100, "Berlin") +                   // Germany
           le(0) + le(17) + le(2) + city(5, "Brussels") + city(3, "Ghent"); // Belgium
}

TEST(Locations, CityAndCountryOfAProduct)
{
    const Locations loc = parseLocations(locFile());
    ASSERT_TRUE(loc.valid);
    EXPECT_EQ(loc.text(1, 100), QStringLiteral("Berlin, Germany"));
    EXPECT_EQ(loc.text(0, 5), QStringLiteral("Brussels, Belgium"));
    EXPECT_EQ(loc.text(7, 700), QStringLiteral("Ghent, Belgium"))
        << "unknown pair: default location";
    // City 5 exists, but under country key 0. Both numbers must match, otherwise the default
    // location is given.
    EXPECT_EQ(loc.text(1, 5), QStringLiteral("Ghent, Belgium")) << "a city of another country";
}

TEST(Locations, DamagedFilesGiveWhatTheyHold)
{
    const QByteArray whole = locFile();
    // Tries each length from 0 to 140, the whole file included. The texts are thrown away; the
    // loop only shows that no cut brings the reader down.
    for (qsizetype cut = 0; cut <= whole.size(); ++cut)
        (void)parseLocations(whole.first(cut)).text(0, 3);
    // Seven bytes are one short of the two default numbers.
    EXPECT_FALSE(parseLocations(whole.first(7)).valid);
    // The count claims a thousand million cities of 36 bytes each, while only one follows.
    const Locations huge =
        parseLocations(le(0) + le(0) + le(0) + le(17) + le(1000000000) + city(0, "X"));
    EXPECT_FALSE(huge.valid) << "a city count beyond the limit ends the reading";
    // All 32 name bytes are used and no zero closes them; the reader keeps 31, so the next field
    // is not run into.
    QByteArray noZero = le(0) + le(0) + le(0) + le(17) + le(1) + le(0) + QByteArray(32, 'Z');
    EXPECT_EQ(parseLocations(noZero).text(0, 0), QString(31, u'Z') + QStringLiteral(", Belgium"));
}

} // namespace
