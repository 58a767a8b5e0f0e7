/*
 * Checks the two-byte units of the chat stream in both directions: a caret as second byte marks a
 * nickname character, a zero marks a typed one. Single units are decoded from a table of rows, the
 * encoders are compared byte for byte, and the reader is fed a stream cut in the middle of a unit.
 */
#include "ChatWire.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::chat;

struct UnitRow {
    const char* note;
    QByteArray unit;
    ChatUnit expected;
};
// GoogleTest finds this through the argument's namespace, so it must stay beside the row type; a
// failing row then shows its note.
void PrintTo(const UnitRow& r, std::ostream* os)
{
    *os << r.note;
}

class Units : public ::testing::TestWithParam<UnitRow>
{
};

TEST_P(Units, NamePairOrCharacterPair)
{
    const QByteArray& u = GetParam().unit;
    EXPECT_EQ(decodeUnit(u[0], u[1]), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Units,
    ::testing::Values(
        UnitRow{"name pair", "D^", {ChatUnit::Name, 'D'}},
        UnitRow{"character pair", QByteArray("H\0", 2), {ChatUnit::Character, 'H'}},
        UnitRow{"backspace", QByteArray("\b\0", 2), {ChatUnit::Character, 8}},
        UnitRow{"ring", QByteArray("\x12\0", 2), {ChatUnit::Character, 18}},
        UnitRow{
            "a caret typed is a character pair", QByteArray("^\0", 2), {ChatUnit::Character, '^'}},
        UnitRow{"two carets: a name pair of a caret", "^^", {ChatUnit::Name, '^'}},
        UnitRow{"any other second byte: only the first counts", "ab", {ChatUnit::Character, 'a'}}));

TEST(ChatWire, NicknameGoesAsNamePairsCharactersAsPairsWithAZero)
{
    EXPECT_EQ(namePairs("Dan"), "D^a^n^");
    EXPECT_EQ(namePairs(""), "");
    EXPECT_EQ(characterPair('x'), QByteArray("x\0", 2));
    EXPECT_EQ(characterPair(13), QByteArray("\r\0", 2));
}

TEST(UnitReader, SplitsAStreamAndKeepsAnOddByteForLater)
{
    UnitReader r;
    // The explicit length keeps the embedded zero. Seven bytes make three units and leave "I"
    // waiting.
    r.feed(QByteArray("D^a^H\0I", 7));
    std::vector<ChatUnit> got;
    ChatUnit u;
    while (r.next(&u))
        got.push_back(u);
    EXPECT_EQ(got, (std::vector<ChatUnit>{
                       {ChatUnit::Name, 'D'}, {ChatUnit::Name, 'a'}, {ChatUnit::Character, 'H'}}));
    EXPECT_EQ(r.pendingBytes(), 1);
    // The lone zero completes the "I" kept from the first feed.
    r.feed(QByteArray("\0", 1));
    ASSERT_TRUE(r.next(&u));
    EXPECT_EQ(u, (ChatUnit{ChatUnit::Character, 'I'}));
    EXPECT_FALSE(r.next(&u));
}

} // namespace
