/*
 * Checks both directions of the caret format: buildCaret closes each field with a caret and adds
 * the chosen ending, and splitCaret takes the fields back out and stops at that ending. Byte and
 * text overloads are both called. hasReservedChars has to spot the two characters that would break
 * such a record from inside a field, and isDottedIpv4 to accept nothing but a plain IPv4 address.
 * Splitting and addresses run from tables whose notes are printed on failure.
 */
#include "tv/Caret.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

TEST(Caret, BuildWithEachEnding)
{
    const QByteArrayList f{"10.0.0.1", "Bob", "42"};
    EXPECT_EQ(tv::buildCaret(f, tv::CaretEnd::Hash), QByteArray("10.0.0.1^Bob^42^#"));
    EXPECT_EQ(tv::buildCaret(f, tv::CaretEnd::CrLf), QByteArray("10.0.0.1^Bob^42^\r\n"));
    EXPECT_EQ(tv::buildCaret(f), QByteArray("10.0.0.1^Bob^42^"));
    // Two empty fields still give two carets, so their number survives a round trip. A null
    // QString is written as an empty field as well.
    EXPECT_EQ(tv::buildCaret(QByteArrayList{"", ""}, tv::CaretEnd::Hash), QByteArray("^^#"));
    EXPECT_EQ(tv::buildCaret(QStringList{QStringLiteral("x"), QString()}, tv::CaretEnd::CrLf),
              QStringLiteral("x^^\r\n"));
}

struct SplitCase {
    const char* note;
    const char* record;
    QByteArrayList fields;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.note;
}

class CaretSplitTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(CaretSplitTest, Fields)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(tv::splitCaret(QByteArrayView(c.record)), c.fields) << c.note;
    // The text overload is checked by its field count alone; the values are compared only for
    // bytes.
    EXPECT_EQ(tv::splitCaret(QString::fromLatin1(c.record)).size(), c.fields.size()) << c.note;
}

// A field counts only once its caret has come, so a^b yields just a. In a^#b^c^ the '#' ends the
// record and b and c are dropped, while the ':' of :A stays in the field.
INSTANTIATE_TEST_SUITE_P(
    Records, CaretSplitTest,
    ::testing::Values(
        SplitCase{"command line ended by #", "1.2.3.4^Bob^7^#", {"1.2.3.4", "Bob", "7"}},
        SplitCase{"empty fields kept", "a^^c^#", {"a", "", "c"}},
        SplitCase{"datagram ended by CRLF", ":A^x^\r\n", {":A", "x"}},
        SplitCase{"text after the last caret is no field", "a^b", {"a"}},
        SplitCase{"nothing after the end counts", "a^#b^c^", {"a"}},
        SplitCase{"empty record", "", {}}, SplitCase{"only an end", "#", {}},
        SplitCase{"first field empty", "^^#", {"", ""}}));

TEST(Caret, ReservedCharacters)
{
    EXPECT_TRUE(tv::hasReservedChars(u"a^b"));
    EXPECT_TRUE(tv::hasReservedChars(u"#"));
    EXPECT_FALSE(tv::hasReservedChars(u"plain text, with ~ and :"));
    EXPECT_FALSE(tv::hasReservedChars(u""));
}

struct Ipv4Case {
    const char* note;
    const char* text;
    bool dotted;
};
void PrintTo(const Ipv4Case& c, std::ostream* os)
{
    *os << c.note;
}

class DottedIpv4Test : public ::testing::TestWithParam<Ipv4Case>
{
};

TEST_P(DottedIpv4Test, OnlyFourDecimalParts)
{
    EXPECT_EQ(tv::isDottedIpv4(QString::fromLatin1(GetParam().text)), GetParam().dotted);
}

// The whole text has to be four parts of one to three digits, none above 255. 10.0.0.0005 fails on
// its digit count although its last part is only 5, and a leading blank is not trimmed off first.
INSTANTIATE_TEST_SUITE_P(Addresses, DottedIpv4Test,
                         ::testing::Values(Ipv4Case{"an address", "10.0.0.5", true},
                                           Ipv4Case{"the service's offline owner", "0.0.0.0", true},
                                           Ipv4Case{"the highest", "255.255.255.255", true},
                                           Ipv4Case{"a part above 255", "10.0.0.256", false},
                                           Ipv4Case{"four digits", "10.0.0.0005", false},
                                           Ipv4Case{"three parts", "10.0.5", false},
                                           Ipv4Case{"five parts", "1.2.3.4.5", false},
                                           Ipv4Case{"an empty part", "1..3.4", false},
                                           Ipv4Case{"a trailing dot", "1.2.3.4.", false},
                                           Ipv4Case{"a host name", "evil.example", false},
                                           Ipv4Case{"a port", "1.2.3.4:80", false},
                                           Ipv4Case{"a path for an address", "1.2.3.4/x", false},
                                           Ipv4Case{"an option for a command line", "-x", false},
                                           Ipv4Case{"a blank", " 1.2.3.4", false},
                                           Ipv4Case{"empty", "", false}));

} // namespace
