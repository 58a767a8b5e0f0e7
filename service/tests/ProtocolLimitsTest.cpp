// The service's request lines at both sides of every width and range they carry: each row
// changes one field of a line the service takes and says whether the line is still taken.

#include "Protocol.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace tvs;

namespace
{

// Every category id is in the catalogue except 13, so the ranges of the parser show alone
// and the catalogue check shows through 13.
bool catalogue(int id)
{
    // Ids out of range, such as -1 and 500, get a yes here too, so a row that refuses them proves
    // the parser's own range check.
    return id != 13;
}

QByteArray chars(int n, char c = 'x')
{
    // Gives exactly n equal bytes, with no caret or other separator among them by default, so a
    // row built from it differs from its neighbour in length alone: chars(31) and chars(32)
    // straddle the presence nickname limit.
    return QByteArray(n, c);
}

// "n" ids "1^2^...^" for a category list.
QByteArray ids(int n)
{
    // Ids start at 21, past the 13 that catalogue() refuses, and each closes with its own caret:
    // ids(2) is "21^22^". The longest list used, ids(44), ends at 64, far below the limit of 499,
    // so Count44 can be refused for its count but not for an id.
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += QByteArray::number(i + 20) + '^';
    return out;
}

// One case of a parameterised test. The parser's answer is compared with taken alone, so a row
// says that a line is refused but not for which reason; the neighbouring row, one step inside the
// limit, shows that.
struct Row {
    const char* name;
    QByteArray line;
    bool taken;
};

// GoogleTest appends this to the test's name, so names must be unique within one instantiation and
// made of ASCII letters and digits; a duplicate stops the test program at start-up.
std::string rowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// ---- presence: "a:number^nickname^category^previous^country^city^count^ids^#"

QByteArray online(const QByteArray& number = "5120", const QByteArray& nick = "Dan",
                  const QByteArray& category = "31", const QByteArray& previous = "7",
                  const QByteArray& country = "12", const QByteArray& city = "Haifa",
                  const QByteArray& count = "0", const QByteArray& list = "")
{
    // The list brings its own closing carets, so "#" follows it directly: the defaults give
    // "a:5120^Dan^31^7^12^Haifa^0^#", and count 1 with ids(1) ends in "^1^21^#". Count and list
    // are independent arguments, which lets rows make them disagree.
    return "a:" + number + '^' + nick + '^' + category + '^' + previous + '^' + country + '^' +
           city + '^' + count + '^' + list + '#';
}

QByteArray offline(const QByteArray& number = "5120", const QByteArray& category = "31",
                   const QByteArray& count = "0", const QByteArray& list = "")
{
    // This form carries no previous category, country or city, and its nickname is fixed, so the
    // defaults give "d:5120^Dan^31^0^#". parsePresence takes it as well as the "a:" form.
    return "d:" + number + "^Dan^" + category + '^' + count + '^' + list + '#';
}

// Has no state of its own: it ties Row to the suite name that TEST_P and INSTANTIATE_TEST_SUITE_P
// must share.
class PresenceLimits : public testing::TestWithParam<Row>
{
};

TEST_P(PresenceLimits, TakenOrRefused)
{
    // The test compares whether there is a result, not the values in it. The line is printed on
    // failure because a row's name does not show its bytes.
    const auto r = parsePresence(GetParam().line, catalogue);
    EXPECT_EQ(r.has_value(), GetParam().taken) << GetParam().line.constData();
}

// Most limits come in pairs, the last value taken and the first refused. Width counts characters,
// not value: number "00000001" is taken and "000000001" refused though both mean 1, and category
// "0000000031" fails with ten characters. Of the fields tried with -1, previous alone takes it. In
// a nickname the bytes 0x1f and 0x7f are refused, while a blank, "~" and 0xe9 pass. The count must
// match the list: 3 with two ids and 2 with three both fail, and 43 is the highest count taken.
INSTANTIATE_TEST_SUITE_P(
    Rows, PresenceLimits,
    testing::Values(
        Row{"Template", online(), true}, Row{"NumberOne", online("1"), true},
        Row{"NumberZero", online("0"), false}, Row{"NumberEightDigits", online("99999999"), true},
        Row{"NumberNineDigits", online("100000000"), false},
        Row{"NumberLeadingZerosEight", online("00000001"), true},
        Row{"NumberLeadingZerosNine", online("000000001"), false},
        Row{"NicknameOneChar", online("5120", "D"), true},
        Row{"NicknameEmpty", online("5120", ""), false},
        Row{"Nickname31", online("5120", chars(31)), true},
        Row{"Nickname32", online("5120", chars(32)), false},
        Row{"NicknameBlank", online("5120", "D n"), true},
        Row{"NicknameUnitSeparator", online("5120", "D\x1fn"), false},
        Row{"NicknameTilde", online("5120", "D~n"), true},
        Row{"NicknameDelete", online("5120", "D\x7fn"), false},
        Row{"NicknameHighByte", online("5120", "D\xe9n"), true},
        Row{"CategoryZero", online("5120", "Dan", "0"), true},
        Row{"CategoryMinusOne", online("5120", "Dan", "-1"), false},
        Row{"Category499", online("5120", "Dan", "499"), true},
        Row{"Category500", online("5120", "Dan", "500"), false},
        Row{"CategoryNotInCatalogue", online("5120", "Dan", "13"), false},
        Row{"CategoryNineChars", online("5120", "Dan", "000000031"), true},
        Row{"CategoryTenChars", online("5120", "Dan", "0000000031"), false},
        Row{"PreviousMinusOne", online("5120", "Dan", "31", "-1"), true},
        Row{"PreviousMinusTwo", online("5120", "Dan", "31", "-2"), false},
        Row{"Previous499", online("5120", "Dan", "31", "499"), true},
        Row{"Previous500", online("5120", "Dan", "31", "500"), false},
        Row{"CountryZero", online("5120", "Dan", "31", "7", "0"), true},
        Row{"CountryMinusOne", online("5120", "Dan", "31", "7", "-1"), false},
        Row{"Country236", online("5120", "Dan", "31", "7", "236"), true},
        Row{"Country237", online("5120", "Dan", "31", "7", "237"), false},
        Row{"CityOneChar", online("5120", "Dan", "31", "7", "12", "H"), true},
        Row{"CityEmpty", online("5120", "Dan", "31", "7", "12", ""), false},
        Row{"City32", online("5120", "Dan", "31", "7", "12", chars(32)), true},
        Row{"City33", online("5120", "Dan", "31", "7", "12", chars(33)), false},
        Row{"CountOne", online("5120", "Dan", "31", "7", "12", "Haifa", "1", ids(1)), true},
        Row{"Count43", online("5120", "Dan", "31", "7", "12", "Haifa", "43", ids(43)), true},
        Row{"Count44", online("5120", "Dan", "31", "7", "12", "Haifa", "44", ids(44)), false},
        Row{"CountMinusOne", online("5120", "Dan", "31", "7", "12", "Haifa", "-1"), false},
        Row{"CountOneIdShort", online("5120", "Dan", "31", "7", "12", "Haifa", "3", ids(2)), false},
        Row{"CountOneIdPast", online("5120", "Dan", "31", "7", "12", "Haifa", "2", ids(3)), false},
        Row{"ProductIdZero", online("5120", "Dan", "31", "7", "12", "Haifa", "1", "0^"), true},
        Row{"ProductId499", online("5120", "Dan", "31", "7", "12", "Haifa", "1", "499^"), true},
        Row{"ProductId500", online("5120", "Dan", "31", "7", "12", "Haifa", "1", "500^"), false},
        Row{"ProductIdNotInCatalogue", online("5120", "Dan", "31", "7", "12", "Haifa", "1", "13^"),
            false},
        Row{"NoRecordEnd", online().chopped(1), false}, Row{"OfflineTemplate", offline(), true},
        Row{"OfflineCount43", offline("5120", "31", "43", ids(43)), true},
        Row{"OfflineCount44", offline("5120", "31", "44", ids(44)), false},
        Row{"OfflineNumberNineDigits", offline("123456789"), false},
        Row{"OfflineCategory500", offline("5120", "500"), false},
        Row{"ShortestLine", "a:#", false}),
    rowName);

// The line as the presence server cuts it from its buffer: everything before the first
// line feed, without the carriage return, blanks and zero bytes behind it.
struct CutRow {
    const char* name;
    // May hold several lines or no whole one. In the expected line below, std::nullopt means that
    // no line feed has come yet, which differs from an empty line that has ended.
    QByteArray buffer;
    std::optional<QByteArray> line;
};

// Its parameter is CutRow, so the names come from a lambda below: rowName accepts the parameter
// info of Row only.
class LineCuts : public testing::TestWithParam<CutRow>
{
};

TEST_P(LineCuts, LineBeforeTheFirstLineFeed)
{
    // Comparing optionals checks two things at once: whether a line was found and, if so, its
    // exact bytes. A null QByteArray equals an empty one, so OnlyALineFeed passes with either.
    EXPECT_EQ(takeLine(GetParam().buffer), GetParam().line);
}

// BlanksAndZeros gives its length, 9, because a plain string literal would end at the zero byte;
// the blank, zero, blank and carriage return behind "G:31" are cut. A blank between other bytes
// stays, as in "G:3 1". Of two lines the first is returned, and a buffer without a line feed gives
// nullopt rather than a partial line.
INSTANTIATE_TEST_SUITE_P(
    Rows, LineCuts,
    testing::Values(CutRow{"NoLineFeed", "a:5120^Dan^#", std::nullopt},
                    CutRow{"OnlyALineFeed", "\n", QByteArray()},
                    CutRow{"CrLf", "G:31\r\n", QByteArray("G:31")},
                    CutRow{"BlanksAndZeros", QByteArray("G:31 \0 \r\n", 9), QByteArray("G:31")},
                    CutRow{"InnerBlankStays", "G:3 1\r\n", QByteArray("G:3 1")},
                    CutRow{"SecondLineLeft", "G:31\nG:32\n", QByteArray("G:31")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- request server

QByteArray arrival(const QByteArray& ip = "10.0.0.5", const QByteArray& count = "0",
                   const QByteArray& list = "", const QByteArray& country = "12")
{
    return "A:5120^Dan^31^" + country + '^' + ip + '^' + count + '^' + list;
}

QByteArray product(const QByteArray& second = "30", const QByteArray& status = "2",
                   const QByteArray& name = "Lamp", const QByteArray& city = "Haifa",
                   const QByteArray& price = "45", const QByteArray& currency = "166",
                   const QByteArray& page = "lamp.htm", const QByteArray& nick = "Dan")
{
    // A caret follows "F:" at once, then eleven values: the defaults give
    // "F:^5120^30^31^2^Dan^Lamp^12^Haifa^45^166^lamp.htm^". Rows with ten or twelve values are
    // refused. The nickname is the last argument though it stands before the name in the line, so
    // a row that changes it must spell out the others.
    return "F:^5120^" + second + "^31^" + status + '^' + nick + '^' + name + "^12^" + city + '^' +
           price + '^' + currency + '^' + page + '^';
}

QByteArray withdrawal(const QByteArray& name = "Lamp", const QByteArray& category = "31")
{
    // Category precedes name in the line, the reverse of the arguments: the defaults give
    // "H:5120^31^Lamp^".
    return "H:5120^" + category + '^' + name + '^';
}

class RequestLimits : public testing::TestWithParam<Row>
{
};

TEST_P(RequestLimits, TakenOrRefused)
{
    // One entry point takes several kinds of line; the rows feed it A, E, F, G and H. The
    // catalogue is passed so that "G:13" fails though 13 lies between the accepted 0 and 499.
    EXPECT_EQ(parseRequest(GetParam().line, catalogue).has_value(), GetParam().taken)
        << GetParam().line.constData();
}

// An arrival with count 0 may lack its last caret; with count 1 the ids are missing and it fails.
// A count of -9 is taken but -10 is not, unlike presence, which refuses -1. Status takes 1, 2, 5
// and 6 but not 0, 3, 4 or 7, so it is a set and not a range. City may have 33 bytes here against
// 32 in presence. As second, "-99999999" passes with nine characters and ten digits fail. A page
// with a leading dot, a slash, a backslash or a colon is refused, yet "NONE" is taken.
INSTANTIATE_TEST_SUITE_P(
    Rows, RequestLimits,
    testing::Values(
        Row{"ArrivalTemplate", arrival(), true},
        Row{"ArrivalWithoutClosingCaret", arrival().chopped(1), true},
        Row{"ArrivalCountMinusNineWithoutCaret", arrival("10.0.0.5", "-9").chopped(1), true},
        Row{"ArrivalCountMinusTenWithoutCaret", arrival("10.0.0.5", "-10").chopped(1), false},
        Row{"ArrivalCountOneWithoutCaret", arrival("10.0.0.5", "1").chopped(1), false},
        Row{"ArrivalCountMinusNine", arrival("10.0.0.5", "-9"), true},
        Row{"ArrivalCountMinusTen", arrival("10.0.0.5", "-10"), false},
        Row{"ArrivalCount43", arrival("10.0.0.5", "43", ids(43)), true},
        Row{"ArrivalCount44", arrival("10.0.0.5", "44", ids(44)), false},
        Row{"ArrivalCountry236", arrival("10.0.0.5", "0", "", "236"), true},
        Row{"ArrivalCountry237", arrival("10.0.0.5", "0", "", "237"), false},
        Row{"IpShortest", arrival("1.2.3.4"), true},
        Row{"IpLongest", arrival("255.255.255.255"), true},
        Row{"IpPartPast255", arrival("255.255.255.256"), false},
        Row{"IpFourDigitPart", arrival("1.1.1.1000"), false},
        Row{"IpThreeParts", arrival("10.0.5"), false},
        Row{"IpFiveParts", arrival("10.0.0.5.1"), false},
        Row{"IpEmptyPart", arrival("10..0.5"), false},
        Row{"IpSixteenChars", arrival("010.000.000.0005"), false},
        Row{"LeavingTemplate", "E:5120^Dan^31^12^10.0.0.5^0^", true},
        Row{"ProductTemplate", product(), true},
        Row{"SecondNineDigits", product("999999999"), true},
        Row{"SecondTenDigits", product("1000000000"), false},
        Row{"SecondNegativeEightDigits", product("-99999999"), true},
        Row{"StatusOne", product("30", "1"), true}, Row{"StatusZero", product("30", "0"), false},
        Row{"StatusTwo", product("30", "2"), true}, Row{"StatusThree", product("30", "3"), false},
        Row{"StatusFour", product("30", "4"), false}, Row{"StatusFive", product("30", "5"), true},
        Row{"StatusSix", product("30", "6"), true}, Row{"StatusSeven", product("30", "7"), false},
        Row{"NameOneChar", product("30", "2", "L"), true},
        Row{"NameEmpty", product("30", "2", ""), false},
        Row{"Name127", product("30", "2", chars(127)), true},
        Row{"Name128", product("30", "2", chars(128)), false},
        Row{"NameHash", product("30", "2", "La#mp"), false},
        Row{"City33", product("30", "2", "Lamp", chars(33)), true},
        Row{"City34", product("30", "2", "Lamp", chars(34)), false},
        Row{"Price12", product("30", "2", "Lamp", "Haifa", chars(12, '9')), true},
        Row{"Price13", product("30", "2", "Lamp", "Haifa", chars(13, '9')), false},
        Row{"PriceEmpty", product("30", "2", "Lamp", "Haifa", ""), false},
        Row{"CurrencyZero", product("30", "2", "Lamp", "Haifa", "45", "0"), true},
        Row{"Currency178", product("30", "2", "Lamp", "Haifa", "45", "178"), true},
        Row{"Currency179", product("30", "2", "Lamp", "Haifa", "45", "179"), false},
        Row{"Page99", product("30", "2", "Lamp", "Haifa", "45", "166", chars(99)), true},
        Row{"Page100", product("30", "2", "Lamp", "Haifa", "45", "166", chars(100)), false},
        Row{"PageNone", product("30", "2", "Lamp", "Haifa", "45", "166", "NONE"), true},
        Row{"PageDotFirst", product("30", "2", "Lamp", "Haifa", "45", "166", ".lamp.htm"), false},
        Row{"PageSlash", product("30", "2", "Lamp", "Haifa", "45", "166", "a/lamp.htm"), false},
        Row{"PageBackslash", product("30", "2", "Lamp", "Haifa", "45", "166", "a\\lamp.htm"),
            false},
        Row{"PageColon", product("30", "2", "Lamp", "Haifa", "45", "166", "c:lamp.htm"), false},
        Row{"ProductNickname31",
            product("30", "2", "Lamp", "Haifa", "45", "166", "l.htm", chars(31)), true},
        Row{"ProductNickname32",
            product("30", "2", "Lamp", "Haifa", "45", "166", "l.htm", chars(32)), false},
        Row{"ProductTwelveValues", product() + "x^", false},
        Row{"ProductTenValues", "F:^5120^30^31^2^Dan^Lamp^12^Haifa^45^166^", false},
        Row{"WithdrawalTemplate", withdrawal(), true},
        Row{"WithdrawalName127", withdrawal(chars(127)), true},
        Row{"WithdrawalName128", withdrawal(chars(128)), false},
        Row{"WithdrawalCategory499", withdrawal("Lamp", "499"), true},
        Row{"WithdrawalCategory500", withdrawal("Lamp", "500"), false},
        Row{"ListZero", "G:0", true}, Row{"List499", "G:499", true}, Row{"List500", "G:500", false},
        Row{"ListMinusOne", "G:-1", false}, Row{"ListNotInCatalogue", "G:13", false},
        Row{"ListShortest", "G:", false}),
    rowName);

// ---- registration server

QByteArray newUser(const QByteArray& password = "pw", const QByteArray& nick = "Dan",
                   const QByteArray& email = "d@x.org", const QByteArray& country = "12",
                   const QByteArray& city = "Haifa")
{
    return ':' + password + '^' + nick + '^' + email + '^' + country + '^' + city + '^';
}

QByteArray returning(const QByteArray& number = "5120", const QByteArray& password = "pw")
{
    // The defaults give ">5120^pw^" and one zero byte. QByteArray(1, '\0') stores that zero as a
    // counted byte, so ReturningTemplate shows that a zero after the last caret does not spoil the
    // line.
    return '>' + number + '^' + password + '^' + QByteArray(1, '\0');
}

class RegistrationLimits : public testing::TestWithParam<Row>
{
};

TEST_P(RegistrationLimits, TakenOrRefused)
{
    // No catalogue is passed, since neither registration line carries a category. A failure is
    // identified by the row's name, as the line itself is not printed.
    EXPECT_EQ(parseRegistration(GetParam().line).has_value(), GetParam().taken);
}

// The nickname limit is 256 bytes here against 31 in presence and product lines. Email60 is sixty
// "x" bytes, so length counts but an "@" is not required. After the last caret, carriage return,
// line feed, blank and zero are accepted; the explicit length 4 keeps that zero in the array. An
// "x" there is refused, even behind the zero, as in ReturningOtherByteAfter.
INSTANTIATE_TEST_SUITE_P(
    Rows, RegistrationLimits,
    testing::Values(
        Row{"NewTemplate", newUser(), true}, Row{"Password64", newUser(chars(64)), true},
        Row{"Password65", newUser(chars(65)), false}, Row{"PasswordEmpty", newUser(""), false},
        Row{"Nickname256", newUser("pw", chars(256)), true},
        Row{"Nickname257", newUser("pw", chars(257)), false},
        Row{"Email60", newUser("pw", "Dan", chars(60)), true},
        Row{"Email61", newUser("pw", "Dan", chars(61)), false},
        Row{"Country236", newUser("pw", "Dan", "d@x.org", "236"), true},
        Row{"Country237", newUser("pw", "Dan", "d@x.org", "237"), false},
        Row{"City32", newUser("pw", "Dan", "d@x.org", "12", chars(32)), true},
        Row{"City33", newUser("pw", "Dan", "d@x.org", "12", chars(33)), false},
        Row{"LineEndBytesAfter", newUser() + QByteArray("\r\n \0", 4), true},
        Row{"OtherByteAfter", newUser() + "x", false}, Row{"SixFields", newUser() + "x^", false},
        Row{"ReturningTemplate", returning(), true},
        Row{"ReturningEightDigits", returning("99999999"), true},
        Row{"ReturningNineDigits", returning("100000000"), false},
        Row{"ReturningNumberZero", returning("0"), false},
        Row{"ReturningPassword64", returning("5120", chars(64)), true},
        Row{"ReturningPassword65", returning("5120", chars(65)), false},
        Row{"ReturningPasswordEmpty", returning("5120", ""), false},
        Row{"ReturningOtherByteAfter", returning() + "x", false}),
    rowName);

// Row's bool cannot hold the three outcomes: the request is whole, it needs more bytes, or its
// first byte rules it out however much follows.
struct CompletenessRow {
    const char* name;
    QByteArray buffer;
    Completeness want;
};

class RegistrationCompleteness : public testing::TestWithParam<CompletenessRow>
{
};

// A new user's request is whole at its fifth "^", a returning user's at its second.
TEST_P(RegistrationCompleteness, WholeAtItsLastCaret)
{
    // The buffer may be a request cut off at some byte. This checks where the request ends; the
    // limits of its fields are tested through parseRegistration above.
    EXPECT_EQ(registrationCompleteness(GetParam().buffer), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RegistrationCompleteness,
    testing::Values(
        CompletenessRow{"Empty", "", Completeness::NeedMore},
        CompletenessRow{"NewFourCarets", ":pw^Dan^d@x.org^12^Haifa", Completeness::NeedMore},
        CompletenessRow{"NewFiveCarets", ":pw^Dan^d@x.org^12^Haifa^", Completeness::Complete},
        CompletenessRow{"ReturningOneCaret", ">5120^pw", Completeness::NeedMore},
        CompletenessRow{"ReturningTwoCarets", ">5120^pw^", Completeness::Complete},
        CompletenessRow{"OtherFirstByte", "x5120^pw^", Completeness::Invalid}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what the service sends: whole datagrams and list lines, every byte

TEST(ProtocolForms, DatagramsWhole)
{
    // Large values show that nothing is cut short: an eight-digit number, a dotted address of full
    // length and country 236, the highest the parsers take. Comparing whole arrays also rules out
    // a line end or a zero byte after the last caret.
    EXPECT_EQ(memberArrived(99999999, QStringLiteral("Dan"), QStringLiteral("255.255.255.255"), 236,
                            QStringLiteral("Haifa")),
              QByteArray(":A99999999^Dan^255.255.255.255^236^Haifa^"));
    // A small number is written as it is, without leading zeros, although up to eight digits are
    // possible.
    EXPECT_EQ(memberLeft(1), QByteArray(":D1^"));
    EXPECT_EQ(ownerOnline(5120, QStringLiteral("10.0.0.7")), QByteArray(":N5120^10.0.0.7^"));
    EXPECT_EQ(ownerOffline(5120), QByteArray(":F5120^"));
    // The word comes before the code. Both arguments are strings, so swapping them would still
    // compile, and this comparison would show it.
    EXPECT_EQ(closeAnnouncement(QStringLiteral("Qwertyu"), QStringLiteral("12345")),
              QByteArray(":EQwertyu^12345^"));
}

TEST(ProtocolForms, ProductListLineWhole)
{
    // ownerOnline is not set until the first line has been checked, so the "*" expected there
    // depends on its default being false.
    ProductListEntry e;
    e.owner = 5120;
    e.second = 30;
    e.status = 2;
    e.nickname = QStringLiteral("Dan");
    e.name = QStringLiteral("Lamp");
    e.country = 12;
    e.city = QStringLiteral("Haifa");
    e.price = QStringLiteral("45");
    e.currency = 166;
    e.ownerIp = QStringLiteral("10.0.0.5");
    e.page = QStringLiteral("lamp.htm");
    e.date = QStringLiteral("14/12/26");
    EXPECT_EQ(productListLine(e),
              QByteArray("5120^30^2^Dan^Lamp^12^Haifa^45^166^x^10.0.0.5^lamp.htm??14/12/26^*\r\n"));
    // Changing this one field turns the closing "*" into "!" and leaves the other bytes as they
    // were.
    e.ownerOnline = true;
    EXPECT_EQ(productListLine(e),
              QByteArray("5120^30^2^Dan^Lamp^12^Haifa^45^166^x^10.0.0.5^lamp.htm??14/12/26^!\r\n"));
}

struct NumberRow {
    const char* name;
    QByteArray text;
    // Both bounds are inclusive: with -1 and 5, the rows take -1 and 5 and refuse -2 and 6.
    int lo, hi;
    std::optional<int> value;
};

class IntLimits : public testing::TestWithParam<NumberRow>
{
};

TEST_P(IntLimits, ValueOrNothing)
{
    const NumberRow r = GetParam();
    // The result is an optional because no number could stand for a refusal: -1 is a proper value
    // in the row Low. An empty {} in a row is std::nullopt.
    EXPECT_EQ(parseInt(r.text, r.lo, r.hi), r.value);
}

// A text may have nine characters at most: "0123456789" has ten and is refused although its value,
// 123456789, is in range. Nine digits reach 999999999 at most, which fits in a 32-bit int. A minus
// needs a digit after it, and an empty text, a plus sign or a leading blank gives nothing. So does
// "1a": the digit before the letter is not returned as a partial value.
INSTANTIATE_TEST_SUITE_P(
    Rows, IntLimits,
    testing::Values(NumberRow{"Low", "-1", -1, 5, -1}, NumberRow{"BelowLow", "-2", -1, 5, {}},
                    NumberRow{"High", "5", -1, 5, 5}, NumberRow{"AboveHigh", "6", -1, 5, {}},
                    NumberRow{"NineChars", "123456789", 0, 999999999, 123456789},
                    NumberRow{"TenChars", "0123456789", 0, 999999999, {}},
                    NumberRow{"MinusAlone", "-", -9, 9, {}}, NumberRow{"Empty", "", -9, 9, {}},
                    NumberRow{"PlusSign", "+5", -9, 9, {}}, NumberRow{"Blank", " 5", -9, 9, {}},
                    NumberRow{"InnerLetter", "1a", -9, 99, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
