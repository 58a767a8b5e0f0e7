/*
 * Runs the product list reader over small lists held in memory and checks how reading ends, how
 * many records reach the callback and how many are dropped. The rows are assembled around one
 * well-formed record, with damage placed before, inside or after it. A separate test follows that
 * record's fields into the members of the structure passed to the callback.
 */
#include "PraFile.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace
{

// Eleven fields between ":" and "#". The two carets after 166 enclose an empty web site, which
// still counts as a field.
const QByteArray kLamp = ":10^Brass desk lamp^12^45^166^^lamp.htm^lamp.jpg^14/12/26^0^3#";

struct EndRow {
    const char* note;
    QByteArray bytes;
    tv::pra::End end;
    // Counts callback calls, so a damaged record appears under dropped and not here.
    int records;
    int dropped;
};
void PrintTo(const EndRow& r, std::ostream* os)
{
    *os << r.note;
}
class PraEnds : public ::testing::TestWithParam<EndRow>
{
};

TEST_P(PraEnds, ReadEndsAsItShould)
{
    const EndRow& r = GetParam();
    int records = 0;
    const tv::pra::Read read = tv::pra::read(r.bytes, [&](const tv::pra::Record&) {
        ++records;
        return true;
    });
    EXPECT_EQ(read.end, r.end);
    EXPECT_EQ(records, r.records);
    EXPECT_EQ(read.dropped, r.dropped);
}

// Damage inside a record is counted and passed over, while a lost record start ends the reading:
// after "\r\nxyzw" the second lamp is never reached. With 2046 letters the "#" is found at byte
// 2048 counting the colon, and the record is dropped for having no carets. One letter more and the
// search gives up with TooLong, dropping nothing. Tests are named by row index because the notes
// contain blanks.
INSTANTIATE_TEST_SUITE_P(
    Rows, PraEnds,
    ::testing::Values(
        EndRow{"two records and line ends", "Dan\r\n" + kLamp + "\r\n" + kLamp + "\r\n\r\n",
               tv::pra::End::Clean, 2, 0},
        EndRow{"three stray bytes after the last record", "Dan\r\n" + kLamp + "xyz",
               tv::pra::End::ShortTail, 1, 0},
        EndRow{"four stray bytes where a record must open", "Dan\r\n" + kLamp + "\r\nxyzw" + kLamp,
               tv::pra::End::NoRecord, 1, 0},
        EndRow{"a line cut before its hash costs that record only",
               "Dan\r\n:10^cut\r\n" + kLamp + "\r\n", tv::pra::End::Clean, 1, 1},
        EndRow{"a record of 2047 bytes after its colon is still looked at",
               "Dan\r\n:" + QByteArray(2046, 'a') + "#\r\n", tv::pra::End::Clean, 0, 1},
        EndRow{"no hash within 2048 bytes of the colon",
               "Dan\r\n:" + QByteArray(2047, 'a') + "#\r\n", tv::pra::End::TooLong, 0, 0},
        EndRow{"the last record lacks its hash", "Dan\r\n" + kLamp.chopped(1), tv::pra::End::Clean,
               0, 1},
        EndRow{"nothing", "", tv::pra::End::Empty, 0, 0},
        EndRow{"no line end in the first 1024 bytes", QByteArray(1024, 'A') + "\n",
               tv::pra::End::NoHeader, 0, 0}),
    [](const ::testing::TestParamInfo<EndRow>& info) { return std::to_string(info.index); });

TEST(PraRecord, FieldsInTheirOrder)
{
    // Filled by the callback, at most once, as the list holds a single record.
    tv::pra::Record got;
    const tv::pra::Read read = tv::pra::read("Ann\n" + kLamp + "\n", [&](const tv::pra::Record& r) {
        got = r;
        return false;
    });
    EXPECT_EQ(read.nickname, QByteArrayView("Ann"));
    EXPECT_EQ(got.flags, 10);
    EXPECT_EQ(got.name, QByteArrayView("Brass desk lamp"));
    EXPECT_EQ(got.category, 12);
    EXPECT_EQ(got.price, QByteArrayView("45"));
    EXPECT_EQ(got.currency, 166);
    // The empty field keeps its place. If it were skipped, "lamp.htm" would appear here and
    // everything after it would move up by one.
    EXPECT_TRUE(got.webSite.isEmpty());
    EXPECT_EQ(got.page, QByteArrayView("lamp.htm"));
    EXPECT_EQ(got.picture, QByteArrayView("lamp.jpg"));
    EXPECT_EQ(got.updated, QByteArrayView("14/12/26"));
    EXPECT_EQ(got.countryKey, 0);
    EXPECT_EQ(got.cityId, 3);
}

} // namespace
