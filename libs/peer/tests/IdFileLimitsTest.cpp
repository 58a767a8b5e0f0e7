// The ID card at both sides of each width and count: 31 and 128 characters per field, 15
// lines, the one-character line, the characters that would break a line, the country table's
// ends, and the file as a whole, every byte of it.

#include "IdFile.h"
#include "QtPrinters.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

QString xs(int n, char16_t c = u'x')
{
    return QString(n, QChar(c));
}

// The file of a card whose only value is `value` on line `line` (1-based).
QByteArray fileWith(int line, const QByteArray& value)
{
    QByteArray out;
    for (int i = 1; i <= kIdFieldCount; ++i)
        out += ':' + (i == line ? value : QByteArray()) + "\r\n";
    return out + "<Info>";
}

struct WidthCase {
    const char* name;
    IdField field;
    int chars;
    int kept;
};

class IdWidths : public testing::TestWithParam<WidthCase>
{
};

// Writing cuts a field to its width and reading cuts it again: a file written by another
// program with a wider value is read as wide as the field, no wider.
TEST_P(IdWidths, CutToTheFieldWidthBothWays)
{
    const WidthCase c = GetParam();
    const int line = int(c.field) + 1;
    // Letters and digits only, so the nickname rule leaves them alone.
    const QString value = xs(c.chars, u'n');

    IdCard card;
    card[c.field] = value;
    EXPECT_EQ(formatIdFile(card), fileWith(line, QByteArray(c.kept, 'n')));

    const IdCard read = parseIdFile(fileWith(line, QByteArray(c.chars, 'n')));
    EXPECT_EQ(read[c.field], xs(c.kept, u'n'));
    for (int i = 0; i < kIdFieldCount; ++i) {
        if (i != int(c.field)) {
            EXPECT_TRUE(read.fields[size_t(i)].isEmpty()) << "line " << i + 1;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, IdWidths,
                         testing::Values(WidthCase{"Nickname31", IdField::Nickname, 31, 31},
                                         WidthCase{"Nickname32", IdField::Nickname, 32, 31},
                                         WidthCase{"First31", IdField::First, 31, 31},
                                         WidthCase{"First32", IdField::First, 32, 31},
                                         WidthCase{"Last31", IdField::Last, 31, 31},
                                         WidthCase{"Last32", IdField::Last, 32, 31},
                                         WidthCase{"Email128", IdField::Email, 128, 128},
                                         WidthCase{"Email129", IdField::Email, 129, 128},
                                         WidthCase{"HomePage129", IdField::HomePage, 129, 128},
                                         WidthCase{"Address128", IdField::Address, 128, 128},
                                         WidthCase{"City128", IdField::City, 128, 128},
                                         WidthCase{"City129", IdField::City, 129, 128},
                                         WidthCase{"Zip128", IdField::Zip, 128, 128},
                                         WidthCase{"Zip129", IdField::Zip, 129, 128},
                                         WidthCase{"CountryUncut", IdField::Country, 300, 300},
                                         WidthCase{"NumberUncut", IdField::Number, 300, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IdWidthTable, NamesAre31TheRest128AndCountryAndNumberFree)
{
    for (int i = 0; i < kIdFieldCount; ++i) {
        const auto f = IdField(i);
        const int want = i < 3 ? 31 : (i < kIdTextFields ? 128 : 0);
        EXPECT_EQ(idFieldMax(f), want) << "line " << i + 1;
    }
}

struct LineCase {
    const char* name;
    QByteArray bytes;
    // The values of lines 1 and 15 as read; every other line is read empty unless the
    // bytes hold numbered values.
    QString first;
    QString last;
};

class IdLines : public testing::TestWithParam<LineCase>
{
};

// A line of ":" alone is empty and a line of ":" and one character holds that character;
// the fifteenth line is the last field and a sixteenth is not read; the marker ends the
// fields wherever it stands.
TEST_P(IdLines, ReadAsFields)
{
    const IdCard card = parseIdFile(GetParam().bytes);
    EXPECT_EQ(card[IdField::Nickname], GetParam().first);
    EXPECT_EQ(card[IdField::Number], GetParam().last);
    const bool numbered = GetParam().first == QStringLiteral("v1");
    for (int i = 1; i < kIdFieldCount - 1; ++i) {
        const QString want = numbered ? QStringLiteral("v%1").arg(i + 1) : QString();
        EXPECT_EQ(card.fields[size_t(i)], want) << "line " << i + 1;
    }
}

QByteArray lines(int n, const QByteArray& each)
{
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += each + QByteArray::number(i) + "\r\n";
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IdLines,
    testing::Values(LineCase{"ColonAlone", fileWith(1, ""), QString(), QString()},
                    LineCase{"OneCharacter", fileWith(1, "D"), QStringLiteral("D"), QString()},
                    LineCase{"NoColonOneCharacter", "D\r\n", QString(), QString()},
                    LineCase{"FifteenLines", lines(15, ":v") + "<Info>", QStringLiteral("v1"),
                             QStringLiteral("v15")},
                    LineCase{"SixteenLines", lines(16, ":v") + "<Info>", QStringLiteral("v1"),
                             QStringLiteral("v15")},
                    LineCase{"FourteenLinesThenMarker", lines(14, ":v") + "<Info>",
                             QStringLiteral("v1"), QString()},
                    LineCase{"MarkerAsLineOne", "<Info>\r\n:Dan\r\n", QString(), QString()},
                    LineCase{"LessThanStartsAMarker", "<\r\n:Dan\r\n", QString(), QString()},
                    LineCase{"LessThanInsideAValue", ":<b>\r\n", QStringLiteral("<b>"), QString()},
                    LineCase{"LineFeedsOnly", lines(15, ":v").replace("\r\n", "\n"),
                             QStringLiteral("v1"), QStringLiteral("v15")},
                    LineCase{"NoLineEndAtTheEnd", lines(14, ":v") + ":v15", QStringLiteral("v1"),
                             QStringLiteral("v15")},
                    LineCase{"Empty", "", QString(), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

struct CharCase {
    const char* name;
    char16_t in;
    char16_t out;
};

class IdLineBreakers : public testing::TestWithParam<CharCase>
{
};

// Control characters (below a blank) and DEL become blanks in what is written; a blank and
// "~" stay. Written on line 4, so the nickname rule plays no part.
TEST_P(IdLineBreakers, BecomeBlanks)
{
    IdCard card;
    card[IdField::Email] = QStringLiteral("a") + QChar(GetParam().in) + QStringLiteral("b");
    const QByteArray want = fileWith(4, QByteArray("a") + char(GetParam().out) + "b");
    EXPECT_EQ(formatIdFile(card), want);
    EXPECT_EQ(formatIdFile(card).count('\n'), 15);
}

INSTANTIATE_TEST_SUITE_P(
    Chars, IdLineBreakers,
    testing::Values(CharCase{"Zero", 0x00, u' '}, CharCase{"LineFeed", 0x0a, u' '},
                    CharCase{"CarriageReturn", 0x0d, u' '}, CharCase{"UnitSeparator", 0x1f, u' '},
                    CharCase{"Blank", 0x20, u' '}, CharCase{"Tilde", 0x7e, u'~'},
                    CharCase{"Delete", 0x7f, u' '}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole file, byte for byte, of a card filled to every width.
TEST(IdFileWhole, EveryByteOfAFullCard)
{
    IdCard card;
    QByteArray want;
    for (int i = 0; i < kIdFieldCount; ++i) {
        const int width = idFieldMax(IdField(i)) ? idFieldMax(IdField(i)) : 20;
        card.fields[size_t(i)] = xs(width, char16_t(u'a' + i));
        want += ':' + QByteArray(width, char('a' + i)) + "\r\n";
    }
    want += "<Info>";
    EXPECT_EQ(formatIdFile(card), want);
    EXPECT_EQ(parseIdFile(want), card);

    tvtest::TestRoot root;
    ASSERT_TRUE(writeIdFile(idFilePath(), card));
    EXPECT_EQ(tv::readFile(idFilePath()).value(), want);
}

struct CountryCase {
    const char* name;
    int index; // below -1 counted from the end: -2 is the last entry, -3 one past it
    bool named;
};

class IdCountries : public testing::TestWithParam<CountryCase>
{
};

// The country table's first and last entries have names; one before and one past do not,
// and opening a card with such an identity country shows the first country.
TEST_P(IdCountries, NamedWithinTheTable)
{
    const int n = countryCount();
    ASSERT_GT(n, 200);
    const int index =
        GetParam().index == -2 ? n - 1 : (GetParam().index == -3 ? n : GetParam().index);
    const QString name = countryName(index);
    EXPECT_EQ(!name.isEmpty(), GetParam().named) << index;
    if (GetParam().named) {
        EXPECT_EQ(countryIndex(name), index);
    }

    tvtest::TestRoot root;
    QFile::remove(idFilePath());
    const tv::Identity who{QStringLiteral("5120"), QStringLiteral("Dan"), QString::number(index),
                           QStringLiteral("Haifa")};
    const IdForm form = openIdForm(idFilePath(), who);
    EXPECT_EQ(form.country, GetParam().named ? index : 0);
    const IdCard written = readIdFile(idFilePath()).value();
    EXPECT_EQ(written[IdField::Country], name);
}

INSTANTIATE_TEST_SUITE_P(Ends, IdCountries,
                         testing::Values(CountryCase{"BeforeTheFirst", -1, false},
                                         CountryCase{"First", 0, true},
                                         CountryCase{"Last", -2, true},
                                         CountryCase{"PastTheLast", -3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Update": a nickname of 32 characters is saved as its first 31, under the rule; the city of
// 129 goes to the identity cut to 128 and to the file as typed within its width.
TEST(IdUpdateWidths, NicknameAndCityCut)
{
    IdForm form;
    form[IdField::Nickname] = xs(31, u'a') + QStringLiteral("b");
    form[IdField::City] = xs(128, u'c') + QStringLiteral("!");
    form.country = 0;
    const auto r = updateFromForm(form, QStringLiteral("5120"));
    const auto* update = std::get_if<IdUpdate>(&r);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->identity.nickname, xs(31, u'a'));
    EXPECT_EQ(update->identity.city, xs(128, u'c'));
    const IdCard read = parseIdFile(formatIdFile(update->card));
    EXPECT_EQ(read[IdField::Nickname], xs(31, u'a'));
    EXPECT_EQ(read[IdField::City], xs(128, u'c'));
    EXPECT_EQ(read[IdField::Number], QStringLiteral("5120"));
}

struct PrefixCase {
    const char* name;
    const char* text;
    const char* shown; // nullptr: nothing is shown
};

class IdHomePage : public testing::TestWithParam<PrefixCase>
{
};

TEST_P(IdHomePage, PrefixedUnlessItBeginsWithHttp)
{
    const auto got = homePageAddress(QString::fromLatin1(GetParam().text));
    if (!GetParam().shown) {
        EXPECT_FALSE(got.has_value());
    } else {
        EXPECT_EQ(got, QString::fromLatin1(GetParam().shown));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IdHomePage,
    testing::Values(PrefixCase{"Empty", "", nullptr}, PrefixCase{"OneChar", "a", "http://a"},
                    PrefixCase{"Prefixed", "http://dan.org", "http://dan.org"},
                    PrefixCase{"PrefixAlone", "http://", "http://"},
                    PrefixCase{"PrefixOneShort", "http:/dan.org", "http://http:/dan.org"},
                    PrefixCase{"UpperCase", "HTTP://dan.org", "http://HTTP://dan.org"},
                    PrefixCase{"Secure", "https://dan.org", "http://https://dan.org"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
