// The service's wire forms as pure functions: request lines in, answers and datagrams out.
#include "Protocol.h"
#include "WebSite.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvs;

namespace
{

// Feeds the parsers and formatters with literal bytes, with no service or socket involved. Request
// lines go through takeLine first and then to a parser, which gets this predicate as its
// catalogue: 1 and 433 pass, 0 and 434 do not. The table tests compare just acceptance or the kind
// of request, while the single tests look at fields, exact datagram text and product list lines.
// The web path tests build a real directory tree, because their results depend on files and links
// on disk.
bool validCategory(int id)
{
    return id >= 1 && id <= 433;
}

struct LineRow {
    const char* note;
    QByteArray line;
    bool accepted;
};
// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// LineRow; a failing row then shows its note instead of raw bytes.
void PrintTo(const LineRow& r, std::ostream* os)
{
    *os << r.note;
}

class PresenceLines : public ::testing::TestWithParam<LineRow>
{
};

// takeLine must succeed for the refused rows as well, so that a refusal is known to come from
// parsePresence and not from a missing line end.
TEST_P(PresenceLines, AcceptedOrRefused)
{
    const auto line = takeLine(GetParam().line);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(parsePresence(*line, validCategory).has_value(), GetParam().accepted);
}

// The number before the product ids must agree with what follows: "^2^31^40^#" holds two ids,
// while in "^2^31^#" the record end stands where the second id belongs. The garbage row gives its
// length, 9, because the zero byte inside would otherwise end the literal early.
INSTANTIATE_TEST_SUITE_P(
    Rows, PresenceLines,
    ::testing::Values(
        LineRow{"going online with two product categories",
                "a:5120^Dan^31^7^12^Haifa^2^31^40^# \r\n", true},
        LineRow{"count 0 goes straight to the record end", "a:5120^Dan^31^-1^12^Haifa^0^# \r\n",
                true},
        LineRow{"going offline", "d:5120^Dan^31^1^31^# \r\n", true},
        LineRow{"LF alone ends the line too", "d:5120^Dan^31^0^#\n", true},
        LineRow{"count says 2 but one id follows", "a:5120^Dan^31^7^12^Haifa^2^31^# \r\n", false},
        LineRow{"category outside the catalogue", "a:5120^Dan^434^7^12^Haifa^0^# \r\n", false},
        LineRow{"product category outside the catalogue", "a:5120^Dan^31^7^12^Haifa^1^0^# \r\n",
                false},
        LineRow{"record end missing", "a:5120^Dan^31^7^12^Haifa^0^\r\n", false},
        LineRow{"nine-digit Tovlet number", "a:123456789^Dan^31^7^12^Haifa^0^# \r\n", false},
        LineRow{"number with letters", "a:51x0^Dan^31^7^12^Haifa^0^# \r\n", false},
        LineRow{"empty nickname", "a:5120^^31^7^12^Haifa^0^# \r\n", false},
        LineRow{"country past n/a", "a:5120^Dan^31^7^237^Haifa^0^# \r\n", false},
        LineRow{"empty city", "a:5120^Dan^31^7^12^^0^# \r\n", false},
        LineRow{"44 product categories", "a:5120^Dan^31^7^12^Haifa^44^# \r\n", false},
        LineRow{"unknown kind", "x:5120^Dan^31^0^# \r\n", false},
        LineRow{"binary garbage", QByteArray("\x01\xff\x00\x02:\x80^#\n", 9), false}));

// The numbers in kind follow the order of the alternatives in the request variant: 0 for "A:" and
// "E:", 1 for "F:", 2 for "H:", 3 for "G:". Reordering the variant means renumbering the rows.
struct RequestRow {
    const char* note;
    QByteArray line;
    int kind; // -1 refused, else the variant index
};
void PrintTo(const RequestRow& r, std::ostream* os)
{
    *os << r.note;
}

class RequestLines : public ::testing::TestWithParam<RequestRow>
{
};

// A refused line has no variant to ask for an index, so it is mapped to -1, a value no index can
// take.
TEST_P(RequestLines, ParsedAsItsKind)
{
    const auto line = takeLine(GetParam().line);
    ASSERT_TRUE(line.has_value());
    const auto r = parseRequest(*line, validCategory);
    EXPECT_EQ(r ? int(r->index()) : -1, GetParam().kind);
}

// Fills up with zero bytes after the line end. The 22 bytes of the withdrawal row get 478 zeros to
// reach 500, and the parser has to read the line in front of them.
QByteArray padded(QByteArray line, int size)
{
    line.append(QByteArray(size - line.size(), '\0'));
    return line;
}

// A count of 0 is accepted with or without a caret after it, but a count of 2 needs its two ids.
INSTANTIATE_TEST_SUITE_P(
    Rows, RequestLines,
    ::testing::Values(
        RequestRow{"registration with products", "A:5120^Dan^31^12^10.0.0.5^2^31^40^\r\n", 0},
        RequestRow{"registration without products ends at the count",
                   "A:5120^Dan^31^12^10.0.0.5^0\r\n", 0},
        RequestRow{"count 2 with no list", "A:5120^Dan^31^12^10.0.0.5^2\r\n", -1},
        RequestRow{"registration N=0 leaves out the list", "A:5120^Dan^31^12^10.0.0.5^0^\r\n", 0},
        RequestRow{"deregistration carries 127.0.0.1", "E:5120^Dan^31^12^127.0.0.1^0^\r\n", 0},
        RequestRow{"IP that is not dotted", "A:5120^Dan^31^12^localhost^0^\r\n", -1},
        RequestRow{"product send padded to 550 bytes",
                   padded("F:^5120^0^31^2^Dan^Old lamp^12^Haifa^40.00^3^lamp.htm^\r\n", 550), 1},
        RequestRow{"product send without page",
                   "F:^5120^0^31^1^Dan^Chair^12^Haifa^NONE^0^NONE^\r\n", 1},
        RequestRow{"status code 3 does not exist",
                   "F:^5120^0^31^3^Dan^Chair^12^Haifa^NONE^0^NONE^\r\n", -1},
        RequestRow{"page that climbs out of the folder",
                   "F:^5120^0^31^1^Dan^Chair^12^Haifa^NONE^0^../x.htm^\r\n", -1},
        RequestRow{"page with a query mark",
                   "F:^5120^0^31^1^Dan^Chair^12^Haifa^NONE^0^a?b.htm^\r\n", -1},
        RequestRow{"withdrawal padded to 500 bytes", padded("H:5120^31^Old lamp^ \r\n", 500), 2},
        RequestRow{"product list request", "G:31\r\n", 3},
        RequestRow{"product list of a category the catalogue lacks", "G:999\r\n", -1},
        RequestRow{"unknown request", "Z:31\r\n", -1}));

// With no line end in this form, the fifth caret is the one sign that the request is whole: the
// same bytes less that caret must give NeedMore, or the server would answer too early.
TEST(RegistrationRequests, NewUserIsCompleteAtItsFifthCaretWithoutLineEnd)
{
    const QByteArray full = ":pw1234^Dan^dan@example.org^12^Haifa^";
    EXPECT_EQ(registrationCompleteness(full.left(full.size() - 1)), Completeness::NeedMore);
    EXPECT_EQ(registrationCompleteness(full), Completeness::Complete);
    const auto r = parseRegistration(full);
    ASSERT_TRUE(r.has_value());
    // std::get throws if the variant holds the other request type, so a wrong kind fails the test
    // here.
    const auto& n = std::get<NewUserRequest>(*r);
    EXPECT_EQ(n.password, "pw1234");
    EXPECT_EQ(n.nickname, "Dan");
    EXPECT_EQ(n.country, 12);
    EXPECT_EQ(n.city, "Haifa");
}

TEST(RegistrationRequests, ReturningUserEndsWithAZeroByte)
{
    // The length counts 13 visible characters plus the zero byte; without it the closing zero
    // would be lost from the array.
    const auto r = parseRegistration(QByteArray(">5120^pw1234^\0", 14));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(std::get<ReturningUserRequest>(*r).number, 5120);
    EXPECT_EQ(std::get<ReturningUserRequest>(*r).password, "pw1234");
    EXPECT_EQ(registrationCompleteness("GET / HTTP/1.0"), Completeness::Invalid);
    EXPECT_FALSE(parseRegistration(":pw^Dan^e^999^Haifa^").has_value()); // country too big
}

// Clients match these texts byte for byte, so field order matters: the arrival puts the IP address
// before the country, unlike the "a:" line, which carries no address.
TEST(Datagrams, HaveTheFormsClientsParse)
{
    EXPECT_EQ(memberArrived(5120, "Dan", "10.0.0.5", 12, "Haifa"), ":A5120^Dan^10.0.0.5^12^Haifa^");
    EXPECT_EQ(memberLeft(5120), ":D5120^");
    EXPECT_EQ(ownerOnline(5120, "10.0.0.5"), ":N5120^10.0.0.5^");
    EXPECT_EQ(ownerOffline(5120), ":F5120^");
    EXPECT_EQ(closeAnnouncement("Abcdefg", "12345"), ":EAbcdefg^12345^");
}

TEST(ProductList, LineHasTwelveCaretsTwoQueryMarksAndTheMarker)
{
    ProductListEntry e;
    e.owner = 5120;
    e.second = 7;
    e.status = 2;
    e.nickname = "Dan";
    e.name = "Old lamp";
    e.country = 12;
    e.city = "Haifa";
    e.price = "40.00";
    e.currency = 3;
    e.ownerIp = "10.0.0.5";
    e.page = "lamp.htm";
    e.date = "05/10/00";
    e.ownerOnline = true;
    EXPECT_EQ(productListLine(e),
              "5120^7^2^Dan^Old lamp^12^Haifa^40.00^3^x^10.0.0.5^lamp.htm??05/10/00^!\r\n");
    // The same entry with its owner offline must end in "*" where it had "!".
    e.ownerOnline = false;
    EXPECT_TRUE(productListLine(e).endsWith("^*\r\n"));
}

TEST(WebPaths, MemberFilesAreFoundWithoutLeavingTheMemberDirectory)
{
    QTemporaryDir dir;
    const QString members = dir.path() + "/members";
    QDir().mkpath(members + "/5120");
    QFile f(members + "/5120/Lamp.htm");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html>lamp</html>");
    f.close();
    QFile secret(dir.path() + "/service.ini");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    // The link itself lies inside the member folder and just its target is outside, so a check on
    // the text of the path would not notice it.
    QFile::link(dir.path() + "/service.ini", members + "/5120/link.ini");

    EXPECT_EQ(resolveWebPath(members, "/Tovlets/5120/Lamp.htm").kind, WebTarget::Kind::File);
    // An exact name first, then one that differs only in case.
    EXPECT_EQ(resolveWebPath(members, "/fenno/5120/lamp.HTM").kind, WebTarget::Kind::File);
    // With the closing slash the folder is listed; without it the answer is a redirect.
    EXPECT_EQ(resolveWebPath(members, "/Tovlets/5120/").kind, WebTarget::Kind::Listing);
    EXPECT_EQ(resolveWebPath(members, "/Tovlets/5120").kind, WebTarget::Kind::Redirect);
    // Two steps up from members/5120 lead to the service.ini created above. The file exists, so
    // the refusal cannot be confused with a file that was not found.
    EXPECT_EQ(resolveWebPath(members, "/Tovlets/5120/../../service.ini").kind,
              WebTarget::Kind::Forbidden);
    EXPECT_EQ(resolveWebPath(members, "/Tovlets/5120/link.ini").kind, WebTarget::Kind::Forbidden);
    EXPECT_EQ(resolveWebPath(members, "/Tovlets/9/x.htm").kind, WebTarget::Kind::NotFound);
    EXPECT_EQ(resolveWebPath(members, "/firewall.htm").kind, WebTarget::Kind::Page);
}

TEST(WebPaths, PercentEncodedClimbIsRefused)
{
    // "%2e" is an encoded dot. The path goes through parseHttpHead first, as a request would, so
    // the climb must be caught whatever form the parser hands on.
    const auto r = parseHttpHead("GET /Tovlets/5120/%2e%2e/%2e%2e/service.ini HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(r.has_value());
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/members/5120");
    // No service.ini exists in this tree, so Forbidden also shows that climbing is judged before
    // the file is looked up.
    EXPECT_EQ(resolveWebPath(dir.path() + "/members", r->path).kind, WebTarget::Kind::Forbidden);
}

} // namespace
