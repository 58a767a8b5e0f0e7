#include "QtPrinters.h"
#include "Records.h"

#include <gtest/gtest.h>

using tv::client::parseProductLine;
using tv::client::parseProductListFile;

namespace
{

// The well-formed line from which most cases are made by a small change. It has no line break, so
// the file tests add one.
const QByteArray kLamp = "5120^7^2^Dan^Old lamp^12^Haifa^40.00^3^x^10.0.0.5^lamp.htm??05/10/00^!";

TEST(ProductLine, ExampleLineGivesEveryField)
{
    const auto r = parseProductLine(kLamp);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ownerNumber, 5120);
    EXPECT_EQ(r->second, 7);
    EXPECT_EQ(r->status, 2);
    EXPECT_EQ(r->ownerNickname, "Dan");
    EXPECT_EQ(r->productName, "Old lamp");
    EXPECT_EQ(r->country, 12);
    EXPECT_EQ(r->city, "Haifa");
    EXPECT_EQ(r->price, "40.00");
    EXPECT_EQ(r->currency, 3);
    EXPECT_EQ(r->ownerIp, "10.0.0.5");
    EXPECT_EQ(r->page, "lamp.htm");
    EXPECT_EQ(r->date, "05/10/00");
    EXPECT_EQ(r->marker, '!');
    EXPECT_TRUE(r->online());
    EXPECT_TRUE(r->hasPage());
}

// A line and whether the parser should take it; the note names the reason and is printed on
// failure.
struct LineCase {
    const char* note;
    QByteArray line;
    bool accepted;
};
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.note;
}

class ProductLineAcceptance : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ProductLineAcceptance, Rule)
{
    EXPECT_EQ(parseProductLine(GetParam().line).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProductLineAcceptance,
    ::testing::Values(
        LineCase{"marker then carriage return", kLamp + "\r", true},
        LineCase{"offline marker", QByteArray(kLamp).replace("^!", "^*"), true},
        LineCase{"eleven carets", "5120^7^2^Dan^Old lamp^12^Haifa^40.00^3^x^lamp.htm??05/10/00^!",
                 false},
        LineCase{"thirteen carets",
                 "5120^7^2^Dan^Old^lamp^12^Haifa^40.00^3^x^10.0.0.5^lamp.htm??05/10/00^!", false},
        LineCase{"one question mark",
                 "5120^7^2^Dan^Old lamp^12^Haifa^40.00^3^x^10.0.0.5^lamp.htm?05/10/00^!", false},
        LineCase{"no marker at the end", QByteArray(kLamp).chopped(1), false},
        LineCase{"other last character", QByteArray(kLamp).chopped(1) + "x", false},
        LineCase{"empty line", "", false}, LineCase{"only markers", "!*", false},
        LineCase{"question marks early, date runs past the end",
                 "1^2^3^Who??^x^1^c^1^1^x^1.2.3.4^p?^!", false}));

// Over-long fields are cut and do not cause a rejection: 80 characters of nickname become 64, 200
// of product name become 127, and the 16-digit price keeps its first 12.
TEST(ProductLine, NonePageMeansNoPageAndWidthsCut)
{
    QByteArray line = "1^0^5^" + QByteArray(80, 'n') + "^" + QByteArray(200, 'p') +
                      "^236^c^1234567890123456^0^x^1.2.3.4^NONE??1/1/01^*";
    const auto r = parseProductLine(line);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->hasPage());
    EXPECT_FALSE(r->online());
    EXPECT_EQ(r->ownerNickname.size(), 64);
    EXPECT_EQ(r->productName.size(), 127);
    EXPECT_EQ(r->price, "123456789012");
}

TEST(ProductLine, AnOwnerIpThatIsNoDottedAddressIsDropped)
{
    // The IP goes into command lines and addresses: only a dotted IPv4 address is kept.
    for (const char* ip : {"evil.example", "1.2.3.4/../x", "1.2.3.999", "-x 1.2.3.4"}) {
        const auto r =
            parseProductLine("1^0^5^Eve^Lamp^12^c^40^0^x^" + QByteArray(ip) + "^NONE??1/1/01^!");
        // The line itself is still accepted; only the address is emptied. The four values fail in
        // different ways: a name, text after the address, a part above 255 and text before it.
        ASSERT_TRUE(r) << ip;
        EXPECT_TRUE(r->ownerIp.isEmpty()) << ip;
    }
    // All zeros is still a well-formed dotted address, so it is kept as it stands.
    EXPECT_EQ(parseProductLine("1^0^5^Eve^Lamp^12^c^40^0^x^0.0.0.0^NONE??1/1/01^*")->ownerIp,
              "0.0.0.0");
}

TEST(ProductListFile, LinesAreReadAsTheClientReadsThem)
{
    QByteArray file;
    file += kLamp + "\r\n";                                 // accepted
    file += "garbage line\r\n";                             // skipped
    file += QByteArray(kLamp).replace("Dan", "Eve") + "\n"; // LF alone: accepted
    file += QByteArray(300, 'z') + "\r\n";                  // over-long: pieces, all skipped
    file += QByteArray(kLamp).replace("Dan", "Zed");        // last line without line end: skipped
    const auto records = parseProductListFile(file);
    // Of the five pieces of input only the first and third count. The last line is well formed and
    // is left out only because no line end follows it.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].ownerNickname, "Dan");
    EXPECT_EQ(records[1].ownerNickname, "Eve");
}

TEST(ProductListFile, VisibleFlagFollowsCountryFilter)
{
    // Indexed by country number: clearing entry 12 hides the first product, while the second,
    // moved to country 13, stays visible.
    std::vector<bool> flags(237, true);
    flags[12] = false;
    QByteArray file = kLamp + "\r\n" + QByteArray(kLamp).replace("^12^", "^13^") + "\r\n";
    const auto records = parseProductListFile(file, flags);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].visible);
    EXPECT_TRUE(records[1].visible);
}

TEST(ProductList, OwnerStatesMarkEveryProductOfTheOwner)
{
    tv::client::ProductList list;
    std::vector<tv::client::ProductRecord> recs;
    // Three offline products of owner 5120, then one online product of owner 77 that must stay
    // untouched by news about 5120.
    for (int i = 0; i < 3; ++i)
        recs.push_back(*parseProductLine(QByteArray(kLamp).replace("^!", "^*")));
    recs.push_back(*parseProductLine(QByteArray(kLamp).replace("5120^", "77^")));
    list.assign(recs);
    // Returns how many records belong to the owner, and sets both the marker and the new address
    // in each.
    EXPECT_EQ(list.markOnline(5120, "10.9.9.9"), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.records()[i].marker, '!');
        EXPECT_EQ(list.records()[i].ownerIp, "10.9.9.9");
    }
    EXPECT_EQ(list.records()[3].ownerIp, "10.0.0.5");
    EXPECT_EQ(list.markOffline(5120), 3);
    EXPECT_EQ(list.records()[0].marker, '*');
    EXPECT_EQ(list.records()[3].marker, '!');
    // An owner without products is no error; the count is simply 0.
    EXPECT_EQ(list.markOffline(999), 0);
}

} // namespace
