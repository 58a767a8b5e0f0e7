/*
 * Checks how datagrams about members and product owners are parsed, and how MemberList keeps its
 * rows. Each parser returns a variant, and the table tests compare only its index, while the
 * single tests look into the fields. Many rows differ from a valid datagram in one detail, so that
 * a failure points to one rule.
 */
#include "Datagrams.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

TEST(MemberAnnouncement, ArrivalGivesARecord)
{
    const auto a = parseMemberAnnouncement(":A5120^Dan^10.0.0.5^12^Haifa^");
    ASSERT_TRUE(std::holds_alternative<MemberCame>(a));
    const MemberRecord& m = std::get<MemberCame>(a).member;
    EXPECT_EQ(m.number, 5120);
    EXPECT_EQ(m.nickname, "Dan");
    EXPECT_EQ(m.ip, "10.0.0.5");
    EXPECT_EQ(m.country, "12");
    EXPECT_EQ(m.city, "Haifa");
}

// The index depends on the order of alternatives in each parser's variant. The meanings listed at
// kind are those of parseMemberAnnouncement; in the OwnerStateRules rows 1 is online and 2 is
// offline.
struct DgCase {
    const char* note;
    QByteArray datagram;
    int kind; // variant index: 0 ignored, 1 came, 2 left, 3 close
};
// GoogleTest finds this overload by its name and prints the note, instead of the raw bytes, when a
// row fails.
void PrintTo(const DgCase& c, std::ostream* os)
{
    *os << c.note;
}

class MemberAnnouncementRules : public ::testing::TestWithParam<DgCase>
{
};

TEST_P(MemberAnnouncementRules, Kind)
{
    EXPECT_EQ(int(parseMemberAnnouncement(GetParam().datagram).index()), GetParam().kind);
}

// For the close rows, ":E" (2) + 114 + "^1^" (3) makes 119 bytes; one more letter pushes the last
// caret to byte 120, which leaves one caret and an ignored datagram. The NUL row needs its
// explicit length of 8, because the constructor would otherwise stop at the NUL, and its literal
// is split so that the digits "20" do not become part of the octal escape. The text ends at
// ":D51", without the caret.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, MemberAnnouncementRules,
    ::testing::Values(
        DgCase{"nine-digit number", ":A123456789^Dan^1.2.3.4^1^c^", 0},
        DgCase{"eight-digit number", ":A12345678^Dan^1.2.3.4^1^c^", 1},
        DgCase{"empty number", ":A^Dan^1.2.3.4^1^c^", 0},
        DgCase{"empty nickname", ":A1^^1.2.3.4^1^c^", 0}, DgCase{"empty IP", ":A1^Dan^^1^c^", 0},
        DgCase{"empty city", ":A1^Dan^1.2.3.4^1^^", 0},
        DgCase{"four carets", ":A1^Dan^1.2.3.4^1^", 0},
        DgCase{"six carets", ":A1^Dan^1.2.3.4^1^c^x^", 0},
        DgCase{"nickname of 32", ":A1^" + QByteArray(32, 'n') + "^1.2.3.4^1^c^", 0},
        DgCase{"country of 6", ":A1^Dan^1.2.3.4^123456^c^", 0},
        DgCase{"IP a host name, bound for command lines", ":A1^Dan^evil.example^1^c^", 0},
        DgCase{"IP with a path, bound for addresses", ":A1^Dan^1.2.3.4/x?^1^c^", 0},
        DgCase{"IP part above 255", ":A1^Dan^1.2.3.256^1^c^", 0},
        DgCase{"IP of three parts", ":A1^Dan^1.2.3^1^c^", 0},
        DgCase{"IP with a blank", ":A1^Dan^1.2.3.4 -x^1^c^", 0}, DgCase{"departure", ":D5120^", 2},
        DgCase{"departure with two carets", ":D5120^1^", 0},
        DgCase{"departure empty number", ":D^", 0}, DgCase{"remote close", ":EQwertyu^12345^", 3},
        DgCase{"remote close one field", ":EQwertyu^", 0},
        DgCase{"no colon", "A1^Dan^1.2.3.4^1^c^", 0}, DgCase{"unknown kind", ":Z1^", 0},
        DgCase{"empty", "", 0},
        DgCase{"NUL cuts the text",
               QByteArray(":D51\0"
                          "20^",
                          8),
               0},
        DgCase{"beyond 119 bytes is not read", ":D" + QByteArray(130, '1') + "^", 0},
        // A close has no length rule of its own, so only the 119-byte cut decides these.
        DgCase{"close of exactly 119 bytes", ":E" + QByteArray(114, 'w') + "^1^", 3},
        DgCase{"close whose last caret is byte 120", ":E" + QByteArray(115, 'w') + "^1^", 0},
        DgCase{"a caret past byte 119 is not counted", ":E" + QByteArray(114, 'w') + "^1^" + "x^",
               3}));

TEST(MemberAnnouncement, TheCutKeepsTheFirst119Bytes)
{
    // The first 119 bytes end exactly at the second caret. If "tail^" were read as well, there
    // would be three carets where a close has two.
    const auto a = parseMemberAnnouncement(":E" + QByteArray(114, 'w') + "^1^" + "tail^");
    ASSERT_TRUE(std::holds_alternative<RemoteClose>(a));
    EXPECT_EQ(std::get<RemoteClose>(a).word, QString(114, 'w'));
    EXPECT_EQ(std::get<RemoteClose>(a).code, "1");
}

class OwnerStateRules : public ::testing::TestWithParam<DgCase>
{
};

// The rows below sit on either side of the 59-byte cut. Offline: 2 + 52 zeros + 4 digits + 1 caret
// = 59. Online: 2 + 43 zeros + 4 digits + caret + 8 for the IP + caret = 59. One more zero moves
// the last caret out of reach, and the datagram is ignored.
TEST_P(OwnerStateRules, Kind)
{
    EXPECT_EQ(int(parseOwnerState(GetParam().datagram).index()), GetParam().kind);
}

// An owner state is read as a 59-byte buffer takes it; the number has no length rule (leading
// zeros pad it), so only the cut decides these.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, OwnerStateRules,
    ::testing::Values(
        DgCase{"offline of exactly 59 bytes", ":F" + QByteArray(52, '0') + "5120^", 2},
        DgCase{"offline whose caret is byte 60", ":F" + QByteArray(53, '0') + "5120^", 0},
        DgCase{"a caret past byte 59 is not counted", ":F" + QByteArray(52, '0') + "5120^" + "7^",
               2},
        DgCase{"online of exactly 59 bytes", ":N" + QByteArray(43, '0') + "5120^10.0.0.7^", 1},
        DgCase{"online whose last caret is byte 60", ":N" + QByteArray(44, '0') + "5120^10.0.0.7^",
               0}));

TEST(MemberAnnouncement, CloseCarriesWordAndCode)
{
    const auto a = parseMemberAnnouncement(":EQwertyu^12345^");
    // std::get throws when the variant holds another type, so a wrong kind fails the test here
    // without a separate check.
    EXPECT_EQ(std::get<RemoteClose>(a).word, "Qwertyu");
    EXPECT_EQ(std::get<RemoteClose>(a).code, "12345");
}

TEST(OwnerState, OnlineAndOffline)
{
    const auto on = parseOwnerState(":N5120^10.0.0.7^");
    ASSERT_TRUE(std::holds_alternative<OwnerOnline>(on));
    EXPECT_EQ(std::get<OwnerOnline>(on).number, 5120);
    EXPECT_EQ(std::get<OwnerOnline>(on).ip, "10.0.0.7");
    const auto off = parseOwnerState(":F5120^");
    ASSERT_TRUE(std::holds_alternative<OwnerOffline>(off));
    EXPECT_EQ(std::get<OwnerOffline>(off).number, 5120);
    // Each of these breaks one rule, among them a missing or empty field, a host name or a port in
    // place of a plain IP, a surplus field, a missing colon and an unknown letter.
    for (const char* bad : {":N5120^", ":N^1.2.3.4^", ":N5120^^", ":N5120^host.example^",
                            ":N5120^1.2.3.4:80^", ":F^", ":F1^2^", "F1^", ":X1^"})
        EXPECT_TRUE(std::holds_alternative<Ignored>(parseOwnerState(bad))) << bad;
}

TEST(MemberList, UpsertReplacesInPlace)
{
    MemberList list;
    EXPECT_TRUE(list.upsert({"Dan", "1.1.1.1", "1", "A", 5}));
    EXPECT_TRUE(list.upsert({"Eve", "2.2.2.2", "2", "B", 6}));
    // The last value is the member number, which is the key. Number 5 is already listed, so row 0
    // is overwritten in place and the result is false, as no row was added.
    EXPECT_FALSE(list.upsert({"Danny", "3.3.3.3", "3", "C", 5}));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.records()[0].nickname, "Danny");
    EXPECT_EQ(list.records()[0].ip, "3.3.3.3");
    EXPECT_TRUE(list.remove(5));
    EXPECT_FALSE(list.remove(5));
    // Removing the first row moves the next one up, so an index into records() does not stay with
    // its member.
    EXPECT_EQ(list.records()[0].nickname, "Eve");
}

TEST(MemberList, AFullListTakesNoNewMemberButStillUpdatesKnownOnes)
{
    MemberList list;
    for (int n = 1; n <= MemberList::kMaxMembers; ++n)
        ASSERT_TRUE(list.upsert({"M", "1.1.1.1", "1", "A", n}));
    // A false result means either replaced or refused. The size and the lookup by number that
    // follow show that the newcomer was refused, while number 7 below is updated although the list
    // is full.
    EXPECT_FALSE(list.upsert({"New", "2.2.2.2", "1", "A", MemberList::kMaxMembers + 1}));
    EXPECT_EQ(list.size(), MemberList::kMaxMembers);
    EXPECT_EQ(list.byNumber(MemberList::kMaxMembers + 1), nullptr);
    list.upsert({"Moved", "3.3.3.3", "1", "A", 7});
    EXPECT_EQ(list.byNumber(7)->ip, "3.3.3.3");
}

} // namespace
