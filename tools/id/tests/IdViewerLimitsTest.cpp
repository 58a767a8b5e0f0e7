// The ID viewer's limits on both sides: the command line's 59 characters, the number's 15
// digits and the address's 27, the card's 127-character values, 15-character number and 15
// lines, and the e-mail address's 259 characters.

#include "CardBook.h"
#include "IdCard.h"
#include "IdCommandLine.h"
#include "IdWindow.h"

#include <gtest/gtest.h>

using namespace tv::id;

namespace
{

struct LineCase {
    const char* name;
    QString line;
    std::optional<IdRequest> want;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

IdRequest ftp(const QString& number)
{
    IdRequest r;
    r.mode = IdRequest::Mode::Ftp;
    r.number = number;
    return r;
}

IdRequest peer(const QString& ip, const QString& token)
{
    IdRequest r;
    r.mode = IdRequest::Mode::Peer;
    r.ip = ip;
    r.token = token;
    return r;
}

QString digits(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'1' + i % 9);
    return s;
}

class CommandLineLimits : public testing::TestWithParam<LineCase>
{
};

TEST_P(CommandLineLimits, TakenOrRefused)
{
    EXPECT_EQ(parseIdCommandLine(GetParam().line), GetParam().want);
}

const QString kIp = QStringLiteral("10.0.0.5");

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineLimits,
    testing::Values(
        LineCase{"NumberOneDigit", QStringLiteral("^7^"), ftp(QStringLiteral("7"))},
        LineCase{"NumberNoDigits", QStringLiteral("^^"), std::nullopt},
        LineCase{"Number15Digits", u'^' + digits(15) + u'^', ftp(digits(15))},
        LineCase{"Number16Digits", u'^' + digits(16) + u'^', std::nullopt},
        LineCase{"NumberWithoutClosingCaret", u'^' + digits(5), ftp(digits(5))},
        LineCase{"NumberWithALetter", QStringLiteral("^12a^"), std::nullopt},
        LineCase{"TokenToTheLinesEnd", kIp + u'^' + QString(59 - 9, QChar(u't')),
                 peer(kIp, QString(50, QChar(u't')))},
        LineCase{"TokenAndHashFillTheLine", kIp + u'^' + QString(49, QChar(u't')) + u'#',
                 peer(kIp, QString(49, QChar(u't')))},
        LineCase{"TokenPastTheLinesEnd", kIp + u'^' + QString(60, QChar(u't')),
                 peer(kIp, QString(50, QChar(u't')))},
        LineCase{"TokenToTheHash", kIp + QStringLiteral("^Dan^5120#junk"),
                 peer(kIp, QStringLiteral("Dan^5120"))},
        LineCase{"TokenBlank", kIp + QStringLiteral("^D n#"), peer(kIp, QStringLiteral("D n"))},
        LineCase{"TokenUnitSeparator", kIp + QStringLiteral("^D\x1fn#"), std::nullopt},
        LineCase{"TokenDelete", kIp + QStringLiteral("^D\x7fn#"), std::nullopt},
        LineCase{"TokenControlPastTheLine", kIp + u'^' + QString(50, QChar(u't')) + u'\n',
                 peer(kIp, QString(50, QChar(u't')))},
        LineCase{"NoAddress", QStringLiteral("^"), std::nullopt},
        LineCase{"AddressNotDotted", QStringLiteral("host^Dan#"), std::nullopt},
        LineCase{"AddressNoCaret", QStringLiteral("10.0.0.5"), std::nullopt},
        LineCase{"AddressSix", QStringLiteral("::1^Dan#"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

QByteArray card(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += ':' + l + "\r\n";
    return out + "<Info>";
}

QList<QByteArray> fifteen(const QByteArray& nick, const QByteArray& value, const QByteArray& number)
{
    QList<QByteArray> l{nick};
    for (int i = 0; i < 13; ++i)
        l.append(value);
    l.append(number);
    return l;
}

struct CardCase {
    const char* name;
    int nick, value, number; // characters given
    int nickKept, valueKept, numberKept;
};

class CardWidths : public testing::TestWithParam<CardCase>
{
};

// Values keep 127 characters, the nickname (with the blank in front of it) 127, the number
// 15; a longer line never spills into the next field.
TEST_P(CardWidths, CutToTheirWidths)
{
    const CardCase c = GetParam();
    const auto got = parseIdCard(card(
        fifteen(QByteArray(c.nick, 'n'), QByteArray(c.value, 'v'), QByteArray(c.number, '5'))));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->nickname, u' ' + QString(c.nickKept, QChar(u'n')));
    ASSERT_EQ(got->values.size(), 13);
    for (const QString& v : got->values)
        EXPECT_EQ(v, QString(c.valueKept, QChar(u'v')));
    EXPECT_EQ(got->number, QString(c.numberKept, QChar(u'5')));
}

INSTANTIATE_TEST_SUITE_P(Widths, CardWidths,
                         testing::Values(CardCase{"AtTheirWidths", 126, 127, 15, 126, 127, 15},
                                         CardCase{"OnePast", 127, 128, 16, 126, 127, 15},
                                         CardCase{"FarPast", 400, 400, 400, 126, 127, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// Fifteen lines are the card; a sixteenth is not read, the card stops at a line without its
// ":" or at the marker.
TEST(CardLines, FifteenLinesAndNoMore)
{
    QList<QByteArray> lines = fifteen("Dan", "v", "5120");
    lines.append("sixteenth");
    const auto got = parseIdCard(card(lines));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->values.size(), 13);
    EXPECT_EQ(got->number, QStringLiteral("5120"));

    const auto early = parseIdCard(":Dan\r\n:a\r\nb\r\n:c\r\n");
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(early->values, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(parseIdCard("Dan\r\n:a\r\n").has_value());
    EXPECT_FALSE(parseIdCard("<Info>").has_value());
    EXPECT_FALSE(parseIdCard("").has_value());
}

struct MailCase {
    const char* name;
    int emailChars;
    int kept; // characters of the whole address
};

class MailtoWidth : public testing::TestWithParam<MailCase>
{
};

TEST_P(MailtoWidth, AtMost259Characters)
{
    const tv::Identity own{QStringLiteral("5120"), QStringLiteral("Dan"), QString(), QString()};
    const QString email(GetParam().emailChars, QChar(u'e'));
    const QString whole = QStringLiteral("mailto:") + email +
                          QStringLiteral("?subject=Tovera Message: Sent by Dan, Tovlet 5120");
    EXPECT_EQ(mailtoAddress(email, own), whole.left(GetParam().kept));
}

// The fixed part around the address is 56 characters: an address of 203 fills 259.
INSTANTIATE_TEST_SUITE_P(Widths, MailtoWidth,
                         testing::Values(MailCase{"Short", 10, 66}, MailCase{"Fills", 203, 259},
                                         MailCase{"OnePast", 204, 259}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineBudgetCase {
    const char* name;
    int web;          // characters of the web site value
    int nicknameKept; // characters of the nickname, its leading blank included
    bool shortened;
};

class BookLineBudget : public testing::TestWithParam<LineBudgetCase>
{
};

// A card stored in the address book gets one line of at most 255 characters, its line end
// included: ":" and fifteen "^" and the line end leave 238 for the values. At 255 nothing
// is cut; at 256 the longest value, the nickname here, gives up one character.
TEST_P(BookLineBudget, OneLineOf255)
{
    const LineBudgetCase c = GetParam();
    IdCard card;
    card.nickname = u' ' + QString(126, QChar(u'n'));
    card.values = {QStringLiteral("F"), QStringLiteral("L"), QString(),
                   QString(c.web, QChar(u'w'))};
    card.number = QStringLiteral("5120");
    QStringList shortened;
    const tv::AddressRecord r = cardRecord(card, &shortened);
    EXPECT_EQ(r[tv::AddressField::Nickname].size(), c.nicknameKept);
    EXPECT_EQ(r[tv::AddressField::WebSite], QString(c.web, QChar(u'w')));
    EXPECT_EQ(r[tv::AddressField::Number], QStringLiteral("5120"));
    EXPECT_EQ(shortened.contains(QStringLiteral("Nickname")), c.shortened);
    qsizetype line = 1 + 15 + 1;
    for (const QString& f : r.fields)
        line += f.size();
    EXPECT_LE(line, 255);
}

INSTANTIATE_TEST_SUITE_P(Budget, BookLineBudget,
                         testing::Values(LineBudgetCase{"Line255", 105, 127, false},
                                         LineBudgetCase{"Line256", 106, 126, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
