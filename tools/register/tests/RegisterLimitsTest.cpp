// The registration's widths at both sides: what of each typed field is used, and how much
// of each reply is read.

#include "RegisterProtocol.h"

#include <gtest/gtest.h>

using namespace tv::reg;

namespace
{

struct NewCase {
    const char* name;
    int nick, email, city, password; // characters typed
    int nickUsed, emailUsed, cityUsed, passwordUsed;
};

class NewUserWidths : public testing::TestWithParam<NewCase>
{
};

TEST_P(NewUserWidths, UsedToTheirWidths)
{
    const NewCase c = GetParam();
    const NewUserForm typed{QString(c.nick, u'n'), QString(c.email, u'e'), 12,
                            QString(c.city, u'c'), QString(c.password, u'p')};
    const auto used = usedNewUserValues(typed);
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(newUserRequest(*used),
              ':' + QByteArray(c.passwordUsed, 'p') + '^' + QByteArray(c.nickUsed, 'n') + '^' +
                  QByteArray(c.emailUsed, 'e') + "^12^" + QByteArray(c.cityUsed, 'c') + '^');
}

INSTANTIATE_TEST_SUITE_P(Widths, NewUserWidths,
                         testing::Values(NewCase{"AtTheirWidths", 31, 58, 31, 6, 31, 58, 31, 6},
                                         NewCase{"OnePast", 32, 59, 32, 7, 31, 58, 31, 6},
                                         NewCase{"One", 1, 1, 1, 1, 1, 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RegisteredCase {
    const char* name;
    int number, password;
    int numberUsed, passwordUsed;
};

class RegisteredWidths : public testing::TestWithParam<RegisteredCase>
{
};

TEST_P(RegisteredWidths, UsedToTheirWidths)
{
    const RegisteredCase c = GetParam();
    const auto used = usedRegisteredValues({QString(c.number, u'7'), QString(c.password, u'p')});
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(registeredUserRequest(*used), '>' + QByteArray(c.numberUsed, '7') + '^' +
                                                QByteArray(c.passwordUsed, 'p') + "^" +
                                                QByteArray(1, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Widths, RegisteredWidths,
                         testing::Values(RegisteredCase{"AtTheirWidths", 11, 6, 11, 6},
                                         RegisteredCase{"OnePast", 12, 7, 11, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplyCase {
    const char* name;
    QByteArray reply;
    bool restored;
};

class RegisteredReplyLength : public testing::TestWithParam<ReplyCase>
{
};

// 160 bytes of the reply are read: a reply whose last "^" is its 160th byte gives the
// values, one whose last "^" is the 161st does not.
TEST_P(RegisteredReplyLength, ReadTo160Bytes)
{
    const RegisteredReply r = parseRegisteredReply(GetParam().reply, 237);
    EXPECT_EQ(std::holds_alternative<RestoredIdentity>(r), GetParam().restored);
}

QByteArray replyOf(int bytes)
{
    const QByteArray tail = "^1^c^";
    return '^' + QByteArray(bytes - 1 - int(tail.size()), 'n') + tail;
}

INSTANTIATE_TEST_SUITE_P(Lengths, RegisteredReplyLength,
                         testing::Values(ReplyCase{"Bytes160", replyOf(160), true},
                                         ReplyCase{"Bytes161", replyOf(161), false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
    const char* name;
    QByteArray reply;
    std::optional<qint64> number;
};

class NewUserReplyLength : public testing::TestWithParam<NumberCase>
{
};

// 12 bytes of the reply are read.
TEST_P(NewUserReplyLength, ReadTo12Bytes)
{
    EXPECT_EQ(parseNewUserReply(GetParam().reply), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Lengths, NewUserReplyLength,
                         testing::Values(NumberCase{"DigitAtByte12", "000000000007", 7},
                                         NumberCase{"DigitAtByte13", "0000000000007", std::nullopt},
                                         NumberCase{"TwelveDigits", "123456789012", 123456789012},
                                         NumberCase{"ThirteenDigits", "1234567890123",
                                                    123456789012}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
