// The product list file's reader at both sides of its limits: the nickname line within
// 1024 bytes, ":" within four bytes of the last record's end, a record's "#" within 2048
// bytes of its ":", exactly ten carets, and numbers that stop at 0xFFFFFFFF.

#include "PraFile.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <vector>

namespace
{

using tv::pra::End;

// Ten carets separate eleven fields. The four in a row after 166 leave the web site, page and
// picture empty.
const QByteArray kRecord = ":2^Lamp^12^45^166^^^^14/12/26^0^3#";

// A record whose body (between ":" and "#") is exactly `body` bytes long.
QByteArray recordOfBody(int body)
{
    // The template is 28 bytes with an empty name, and the name is padded to reach the wanted
    // length. For 2046 that is 2018 letters: 2 + 2018 + 26. A body under 28 cannot be built this
    // way.
    const QByteArray base = "2^^12^45^166^^^^14/12/26^0^3"; // ten carets
    QByteArray name(body - int(base.size()), 'n');
    return ":2^" + name + base.mid(2) + "#";
}

struct Row {
    // Used as the test's name as well, so it must be unique and made of letters and digits without
    // blanks.
    const char* name;
    QByteArray bytes;
    End end;
    int records;
    // Records that were found but not handed to the callback. They are not part of the records
    // count.
    int dropped;
};

class PraLimits : public testing::TestWithParam<Row>
{
};

TEST_P(PraLimits, EndsAsItShould)
{
    int taken = 0;
    // The callback sees well-formed records only, so taken counts those and r.dropped the rest.
    // Returning true asks for the next record.
    const tv::pra::Read r = tv::pra::read(GetParam().bytes, [&](const tv::pra::Record&) {
        ++taken;
        return true;
    });
    // Compared as integers, so a failure prints plain numbers.
    EXPECT_EQ(int(r.end), int(GetParam().end));
    EXPECT_EQ(taken, GetParam().records);
    EXPECT_EQ(r.dropped, GetParam().dropped);
}

// The line feed is byte chars + 1: header(1023) puts it at byte 1024, just inside the limit, and
// header(1024) one byte too far.
QByteArray header(int chars)
{
    return QByteArray(chars, 'N') + '\n';
}

// After a record the next ":" may be at most the fourth byte, so "\r\n " before it passes and one
// more blank does not. A tail of blanks and line ends is clean at any length shown; other
// leftovers are ShortTail at three bytes and NoRecord at four. The 2048-byte window includes the
// colon: a body of 2046 puts "#" at byte 2048, a body of 2047 puts it at 2049. A wrong caret count
// or a line cut short costs that record alone, and reading goes on.
INSTANTIATE_TEST_SUITE_P(
    Rows, PraLimits,
    testing::Values(
        Row{"Template", "Dan\n" + kRecord + "\n", End::Clean, 1, 0},
        Row{"Empty", "", End::Empty, 0, 0},
        Row{"HeaderLineFeedAtByte1024", header(1023) + kRecord, End::Clean, 1, 0},
        Row{"HeaderLineFeedAtByte1025", header(1024) + kRecord, End::NoHeader, 0, 0},
        Row{"ColonFourthByte", "Dan\n" + kRecord + "\r\n " + kRecord, End::Clean, 2, 0},
        Row{"ColonFifthByte", "Dan\n" + kRecord + "\r\n  " + kRecord, End::NoRecord, 1, 0},
        Row{"ThreeBytesLeftOver", "Dan\n" + kRecord + "xyz", End::ShortTail, 1, 0},
        Row{"FourBytesLeftOver", "Dan\n" + kRecord + "wxyz", End::NoRecord, 1, 0},
        Row{"BlanksLeftOver", "Dan\n" + kRecord + "\r\n \t\r\n", End::Clean, 1, 0},
        Row{"Body2046", "Dan\n" + recordOfBody(2046) + "\n", End::Clean, 1, 0},
        Row{"Body2047", "Dan\n" + recordOfBody(2047) + "\n", End::TooLong, 0, 0},
        Row{"NineCarets", "Dan\n:2^Lamp^12^45^166^^^14/12/26^0^3#\n" + kRecord, End::Clean, 1, 1},
        Row{"ElevenCarets", "Dan\n:2^Lamp^12^45^166^^^^^14/12/26^0^3#\n" + kRecord, End::Clean, 1,
            1},
        Row{"LineCutBeforeItsHash", "Dan\n:2^Lamp^12\n" + kRecord, End::Clean, 1, 1},
        Row{"LastRecordWithoutHash", "Dan\n" + kRecord + "\n" + kRecord.chopped(1), End::Clean, 1,
            1}),
    [](const auto& info) { return std::string(info.param.name); });

struct NumberRow {
    const char* name;
    const char* text;
    // Needs 64 bits: the limit of 4294967295 applies to the magnitude, so -4294967295 must fit as
    // well.
    qint64 value;
};

class PraNumbers : public testing::TestWithParam<NumberRow>
{
};

TEST_P(PraNumbers, DecimalConversion)
{
    // Leading blanks and one sign are skipped, then digits are taken up to the first other
    // character: " \t+12x" gives 12. Larger values stop at the limit instead of wrapping, and text
    // without digits gives 0.
    EXPECT_EQ(tv::pra::decimal(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Rows, PraNumbers,
                         testing::Values(NumberRow{"Largest", "4294967295", 4294967295LL},
                                         NumberRow{"OnePast", "4294967296", 4294967295LL},
                                         NumberRow{"FarPast", "99999999999999999999", 4294967295LL},
                                         NumberRow{"NegativeLargest", "-4294967295", -4294967295LL},
                                         NumberRow{"NegativeOnePast", "-4294967296", -4294967295LL},
                                         NumberRow{"BlanksAndSign", " \t+12x", 12},
                                         NumberRow{"NoDigits", "x1", 0}, NumberRow{"Empty", "", 0},
                                         NumberRow{"SignAlone", "-", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields of a record reach the reader whole: the first and the last byte of each.
TEST(PraFields, EveryFieldWhole)
{
    // No two fields hold the same value, so a swapped or shifted field shows up. The price has a
    // thousands comma and must stay text, and the CR before the line feed must not end up in the
    // nickname.
    const QByteArray bytes = "Dan\r\n:-7^Brass lamp^404^1,200.50^178^www.x.org^p.htm^q.jpg^"
                             "31/12/26^19^1999#";
    std::vector<tv::pra::Record> got;
    const tv::pra::Read r = tv::pra::read(bytes, [&](const tv::pra::Record& f) {
        got.push_back(f);
        return true;
    });
    EXPECT_EQ(r.nickname, QByteArrayView("Dan"));
    // Has to stop the test on failure, because got[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(got.size(), 1u);
    const tv::pra::Record& f = got[0];
    EXPECT_EQ(f.flags, -7);
    EXPECT_EQ(f.name, QByteArrayView("Brass lamp"));
    EXPECT_EQ(f.category, 404);
    EXPECT_EQ(f.price, QByteArrayView("1,200.50"));
    EXPECT_EQ(f.currency, 178);
    EXPECT_EQ(f.webSite, QByteArrayView("www.x.org"));
    EXPECT_EQ(f.page, QByteArrayView("p.htm"));
    EXPECT_EQ(f.picture, QByteArrayView("q.jpg"));
    EXPECT_EQ(f.updated, QByteArrayView("31/12/26"));
    EXPECT_EQ(f.countryKey, 19);
    EXPECT_EQ(f.cityId, 1999);
}

} // namespace
