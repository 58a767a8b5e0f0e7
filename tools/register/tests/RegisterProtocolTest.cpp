// The registration server's requests and the reading of its replies, as bytes.
#include "RegisterProtocol.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::reg;

// Feeds literal replies to the two parsers and compares built requests byte for byte, with no
// socket involved. Each reply table drives one parameterised test, whose row carries a note, the
// bytes and the expected reading. The request tests first pass typed values through the "used"
// step, which cuts and cleans them or refuses an empty one, and then build the request from its
// result.
struct NewReplyRow {
    const char* note;
    QByteArray reply;
    qint64 number; // 0: a failure
};
// GoogleTest finds this by argument type and prints the note in place of the row's raw bytes.
void PrintTo(const NewReplyRow& r, std::ostream* os)
{
    *os << r.note;
}

class NewUserReply : public ::testing::TestWithParam<NewReplyRow>
{
};

TEST_P(NewUserReply, ReadsAsTheNewNumberOrFails)
{
    const auto n = parseNewUserReply(GetParam().reply);
    if (GetParam().number == 0)
        EXPECT_FALSE(n) << *n;
    else
        EXPECT_EQ(n.value_or(0), GetParam().number);
}

// The limit of 12 bytes applies before the number is read: "000000000000777" leaves twelve zeros
// and fails as 0, and 22 nines leave 999999999999. The 11-digit row would not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Rows, NewUserReply,
    ::testing::Values(NewReplyRow{"a plain number", "5120", 5120},
                      NewReplyRow{"a long number is kept whole", "98765432101", 98765432101},
                      NewReplyRow{"zero is a failure", "0", 0},
                      NewReplyRow{"nothing is a failure", "", 0},
                      NewReplyRow{"no digits is a failure", "error", 0},
                      NewReplyRow{"a negative number is a failure", "-7", 0},
                      NewReplyRow{"blanks before the number are skipped", "  42\r\n", 42},
                      NewReplyRow{"only the first 12 bytes are read", "000000000000777", 0},
                      NewReplyRow{"a longer reply is read as its first 12 digits",
                                  QByteArray(12, '9') + "9999999999", 999999999999}));

struct RegisteredRow {
    const char* note;
    QByteArray reply;
    enum { Ok, Wrong, Fail } kind;
    RestoredIdentity id;
};
void PrintTo(const RegisteredRow& r, std::ostream* os)
{
    *os << r.note;
}

class RegisteredUserReply : public ::testing::TestWithParam<RegisteredRow>
{
};

TEST_P(RegisteredUserReply, IsTheStoredValuesAWrongPasswordOrAFailure)
{
    // 237 is the number of countries, so indexes 0 to 236 are accepted and 237 is the first one
    // refused.
    const RegisteredReply r = parseRegisteredReply(GetParam().reply, 237);
    switch (GetParam().kind) {
    case RegisteredRow::Ok: {
        const auto* id = std::get_if<RestoredIdentity>(&r);
        // Must be fatal: get_if gives null for another alternative, and the next lines dereference
        // it.
        ASSERT_TRUE(id);
        EXPECT_EQ(id->nickname, GetParam().id.nickname);
        EXPECT_EQ(id->country, GetParam().id.country);
        EXPECT_EQ(id->city, GetParam().id.city);
        break;
    }
    case RegisteredRow::Wrong:
        EXPECT_TRUE(std::holds_alternative<WrongPassword>(r));
        break;
    case RegisteredRow::Fail:
        EXPECT_TRUE(std::holds_alternative<ReplyFailure>(r));
        break;
    }
}

// A leading ">" decides before carets are counted. The row with a zero byte gives its length, 17,
// because a plain literal would end at that byte. In the last row "^", 158 letters and "^" fill
// exactly 160 bytes, so just two of its four carets are seen.
INSTANTIATE_TEST_SUITE_P(
    Rows, RegisteredUserReply,
    ::testing::Values(
        RegisteredRow{"'>' alone is a wrong password", ">", RegisteredRow::Wrong, {}},
        RegisteredRow{"'>' and more is a wrong password", ">^a^1^b^", RegisteredRow::Wrong, {}},
        RegisteredRow{"the four carets give the values",
                      "^Dan^12^Haifa^",
                      RegisteredRow::Ok,
                      {"Dan", 12, "Haifa"}},
        RegisteredRow{"what follows the last caret is ignored",
                      QByteArray("^Dan^0^Oslo^\0junk", 17),
                      RegisteredRow::Ok,
                      {"Dan", 0, "Oslo"}},
        RegisteredRow{
            "the last country of the table", "^A^236^B^", RegisteredRow::Ok, {"A", 236, "B"}},
        RegisteredRow{"without the last caret", "^Dan^12^Haifa", RegisteredRow::Fail, {}},
        RegisteredRow{"five carets", "^Dan^12^Haifa^x^", RegisteredRow::Fail, {}},
        RegisteredRow{"an empty nickname", "^^12^Haifa^", RegisteredRow::Fail, {}},
        RegisteredRow{"an empty city", "^Dan^12^^", RegisteredRow::Fail, {}},
        RegisteredRow{"a country past the table", "^Dan^237^Haifa^", RegisteredRow::Fail, {}},
        RegisteredRow{"a country that is no number", "^Dan^xx^Haifa^", RegisteredRow::Fail, {}},
        RegisteredRow{"a negative country", "^Dan^-1^Haifa^", RegisteredRow::Fail, {}},
        RegisteredRow{"nothing", "", RegisteredRow::Fail, {}},
        RegisteredRow{"a number instead", "5120", RegisteredRow::Fail, {}},
        RegisteredRow{"carets past the 160 bytes read do not count",
                      "^" + QByteArray(158, 'n') + "^1^c^",
                      RegisteredRow::Fail,
                      {}}));

// Shows each cut: the password goes from 7 to 6 characters, the e-mail from 70 to 58, and the city
// to 31, which is the 9 of "Tel Aviv " plus 22. The city keeps its blanks, unlike the nickname.
TEST(RegisterRequest, NewUserSendsTheUsedValuesWithoutALineEnd)
{
    const auto used = usedNewUserValues(
        {"Dan Smith!", QString(70, 'e'), 12, "Tel Aviv " + QString(40, 'c'), "secret7"});
    ASSERT_TRUE(used);
    const QByteArray r = newUserRequest(*used);
    // every blank and punctuation mark of the nickname reaches the server as "-"
    EXPECT_EQ(r, ":secret^Dan-Smith-^" + QByteArray(58, 'e') + "^12^Tel Aviv " +
                     QByteArray(22, 'c') + "^");
}

TEST(RegisterRequest, RegisteredUserEndsWithOneZeroByte)
{
    const auto used = usedRegisteredValues({"123456789012", "abcdefg"});
    ASSERT_TRUE(used);
    // The number is cut from 12 to 11 digits and the password from 7 to 6. The explicit size of 21
    // keeps the final zero byte in the comparison: 1 + 11 + 1 + 6 + 1 + 1.
    EXPECT_EQ(registeredUserRequest(*used), QByteArray(">12345678901^abcdef^\0", 21));
}

TEST(RegisterRequest, AnEmptyTextSendsNothing)
{
    const NewUserForm whole{"Dan", "d@x", 3, "Haifa", "pw"};
    for (auto blank : {&NewUserForm::nickname, &NewUserForm::email, &NewUserForm::city,
                       &NewUserForm::password}) {
        // A new copy for each turn, so exactly one field is empty at a time.
        NewUserForm f = whole;
        f.*blank = "";
        EXPECT_FALSE(usedNewUserValues(f));
    }
    // Proves that the blanked field caused the refusals above and not some other value of the
    // form.
    EXPECT_TRUE(usedNewUserValues(whole));
    EXPECT_FALSE(usedRegisteredValues({"", "pw"}));
    EXPECT_FALSE(usedRegisteredValues({"12", ""}));
}

} // namespace
