/*
 * Checks the ID viewer's logic without a window, in three stages that follow the data: a command
 * line becomes a request, reply bytes become a card, and a card becomes a line of the address
 * book. Parsing is tested with tables of rows, each carrying its input and the whole expected
 * result. The book tests write to a file below a test root and compare its exact bytes, so order,
 * separators and line ends are all part of what they hold fixed.
 */
#include "CardBook.h"
#include "IdCard.h"
#include "IdCommandLine.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QDir>
#include <gtest/gtest.h>

namespace
{

using namespace tv::id;
using Mode = IdRequest::Mode;

// An empty request means that the parser must refuse the line.
struct CommandRow {
    const char* note;
    QString line;
    std::optional<IdRequest> request;
};
// googletest finds this overload by the argument's type and prints the note when a row fails,
// instead of a dump of the struct's bytes.
void PrintTo(const CommandRow& r, std::ostream* os)
{
    *os << r.note;
}

class IdCommandLines : public ::testing::TestWithParam<CommandRow>
{
};

TEST_P(IdCommandLines, ModeAndPartsOrRefused)
{
    // Both sides are optionals, so one comparison covers refusal as well as mode, number, address
    // and token.
    EXPECT_EQ(parseIdCommandLine(GetParam().line), GetParam().request);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, IdCommandLines,
    ::testing::Values(
        CommandRow{"FTP mode", "^1234^", IdRequest{Mode::Ftp, "1234", {}, {}}},
        CommandRow{"FTP mode: text after the second caret is ignored", "^1234^x^y#",
                   IdRequest{Mode::Ftp, "1234", {}, {}}},
        CommandRow{"FTP mode: no second caret", "^77", IdRequest{Mode::Ftp, "77", {}, {}}},
        CommandRow{"FTP mode: a number that is a path is refused", "^../../etc^", std::nullopt},
        CommandRow{"FTP mode: no number", "^^", std::nullopt},
        CommandRow{"FTP mode: 16 digits are too many", "^1234567890123456^", std::nullopt},
        CommandRow{"peer mode", "10.0.0.5^Nick^1234#",
                   IdRequest{Mode::Peer, {}, "10.0.0.5", "Nick^1234"}},
        CommandRow{"peer mode without the closing hash", "10.0.0.5^Nick^1234",
                   IdRequest{Mode::Peer, {}, "10.0.0.5", "Nick^1234"}},
        CommandRow{"peer mode: the line is cut at 59 characters",
                   "10.0.0.5^" + QString(60, 'n') + "#",
                   IdRequest{Mode::Peer, {}, "10.0.0.5", QString(50, 'n')}},
        CommandRow{"peer mode: a host name is not an address", "example.org^N^1#", std::nullopt},
        CommandRow{"peer mode: a line break would smuggle a second request",
                   "10.0.0.5^N\r\nGET /Data/Ad.tvr^1#", std::nullopt},
        CommandRow{"no caret at all", "10.0.0.5", std::nullopt},
        CommandRow{"empty command line", "", std::nullopt}));

// The last three fields count only when a card is expected; values is the number of lines between
// the nickname and the number.
struct CardRow {
    const char* note;
    QByteArray bytes;
    bool card;
    QString nickname;
    int values;
    QString number;
};
void PrintTo(const CardRow& r, std::ostream* os)
{
    *os << r.note;
}

class IdCards : public ::testing::TestWithParam<CardRow>
{
};

// Fifteen lines make the card: the nickname, thirteen values and the number 5120. The line after
// the marker is there to show that reading has stopped by then.
const QByteArray kCard =
    ":Dan\r\n:Dan\r\n:Levi\r\n:d@l.org\r\n:www.l.org\r\n:1\r\n:2\r\n:3\r\n:4\r\n"
    ":Main 5\r\n:Haifa\r\n:HA\r\n:31000\r\n:Israel\r\n:5120\r\n<Info>\r\n:x\r\n";

TEST_P(IdCards, ParsedUpToTheEndOfTheCard)
{
    const CardRow& row = GetParam();
    const std::optional<IdCard> card = parseIdCard(row.bytes);
    // Must stop the test on a mismatch, because the checks further down dereference the card.
    ASSERT_EQ(card.has_value(), row.card);
    if (!card)
        return;
    EXPECT_EQ(card->nickname, row.nickname);
    EXPECT_EQ(card->values.size(), row.values);
    EXPECT_EQ(card->number, row.number);
}

// Short cards are accepted: with ":Dan", ":A", "B", ":C" the third line has no colon, so one value
// remains and the number stays empty. In the 300-character row the blank takes one of the
// nickname's 127 places, leaving 126 letters, and ":Last" still arrives as the second value.
INSTANTIATE_TEST_SUITE_P(
    Rows, IdCards,
    ::testing::Values(
        CardRow{"a whole card: the title keeps the blank", kCard, true, " Dan", 13, "5120"},
        CardRow{"LF line ends", QByteArray(kCard).replace("\r\n", "\n"), true, " Dan", 13, "5120"},
        CardRow{"the info marker ends the card early", ":Dan\n:A\n:B\n<Info>\n:C\n", true, " Dan",
                2, ""},
        CardRow{"a value line without its colon ends the card", ":Dan\n:A\nB\n:C\n", true, " Dan",
                1, ""},
        CardRow{"a reply that is a page, not a card",
                "<body><h1>Forbidden</h1></body>",
                false,
                {},
                0,
                {}},
        CardRow{"nothing at all", "", false, {}, 0, {}},
        CardRow{"garbage without a colon", QByteArray(5000, '\x01'), false, {}, 0, {}},
        CardRow{"300-character lines are cut and never spill into the next field",
                ":" + QByteArray(300, 'n') + "\n:" + QByteArray(300, 'f') + "\n:Last\n", true,
                " " + QString(126, 'n'), 2, ""}));

TEST(IdCard, ValuesAndButtonsFollowTheCard)
{
    std::optional<IdCard> card = parseIdCard(kCard);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->email(), "d@l.org");
    EXPECT_EQ(card->web(), "www.l.org");
    EXPECT_EQ(card->value(12), "Israel");
    EXPECT_TRUE(card->hasAnyValue());
    // Empty lines hold their place: thirteen of them still count as thirteen values, so the 9
    // lands in the number and not in an earlier field.
    card = parseIdCard(":Dan\n:\n:\n:\n:\n:\n:\n:\n:\n:\n:\n:\n:\n:\n:9\n");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->values.size(), 13);
    EXPECT_FALSE(card->hasAnyValue()) << "a card of 13 empty values adds nothing";
    EXPECT_EQ(card->number, "9");
}

// Builds a card as the parser would deliver it, with the blank in front of the nickname and
// thirteen values: first name, last name, e-mail, nine empty ones and the country at index 12.
IdCard cardOf(const QString& nick, const QString& first, const QString& last, const QString& number)
{
    IdCard c;
    c.nickname = u' ' + nick;
    c.values = QStringList{first, last, "m@x.org", "", "", "", "", "", "", "", "", "", "Chad"};
    c.number = number;
    return c;
}

class CardBookFile : public ::testing::Test
{
protected:
    // Must stay declared ahead of book, whose initializer calls it; members are initialized in the
    // order of their declaration.
    tvtest::TestRoot root;
    QString book = root.path("Data/Ad.tvr");
};

TEST_F(CardBookFile, FirstCardCreatesTheBook)
{
    // No book exists yet. The blank after the colon in the expected line belongs to the nickname,
    // and the empty values still get their carets, so the fields keep their positions.
    ASSERT_EQ(addCard(book, cardOf("Dan", "Dan", "Levi", "5120"), ExistingCard::Keep),
              AddResult::Added);
    EXPECT_EQ(tv::readFile(book), QByteArray(": Dan^Dan^Levi^m@x.org^^^^^^^^^^Chad^5120^\r\n"));
}

TEST_F(CardBookFile, NewCardsGoInNameOrderAndEmptyNamesBecomeAnonymous)
{
    // The line that is no record is gone once the book has been rewritten.
    ASSERT_TRUE(tv::writeBinaryFile(book, "not a record\r\n"
                                          ": B^Bob^Brown^^^^^^^^^^^^2^\r\n"
                                          ": C^Cy^Cole^^^^^^^^^^^^3^\r\n"));
    EXPECT_EQ(addCard(book, cardOf("Zed", "Zed", "Zimmer", "9"), ExistingCard::Keep),
              AddResult::Added);
    // Order goes by last name, then first name: Ann Cole lands after Bob Brown and before Cy Cole.
    EXPECT_EQ(addCard(book, cardOf("Ann", "Ann", "Cole", "4"), ExistingCard::Keep),
              AddResult::Added);
    // A caret ends a field in the book, so the one in the nickname is stored as "~". Both empty
    // names become Anonymous, which sorts ahead of Brown.
    EXPECT_EQ(addCard(book, cardOf("No^body", "", "", "5"), ExistingCard::Keep), AddResult::Added);
    EXPECT_EQ(tv::readFile(book),
              QByteArray(": No~body^Anonymous^Anonymous^m@x.org^^^^^^^^^^Chad^5^\r\n"
                         ": B^Bob^Brown^^^^^^^^^^^^2^\r\n"
                         ": Ann^Ann^Cole^m@x.org^^^^^^^^^^Chad^4^\r\n"
                         ": C^Cy^Cole^^^^^^^^^^^^3^\r\n"
                         ": Zed^Zed^Zimmer^m@x.org^^^^^^^^^^Chad^9^\r\n"));
}

TEST_F(CardBookFile, SameNumberInAnotherCaseIsUpdatedInPlaceOrKept)
{
    // Numbers match regardless of case, 77ab against 77AB. Keep must leave the file byte for byte
    // as it was; Update replaces the whole record, old e-mail included, and stores the number as
    // the new card spells it.
    const QByteArray before = ": A^Al^Adams^^^^^^^^^^^^1^\r\n"
                              ": old^Old^Name^old@x.org^^^^^^^^^^^77AB^\r\n"
                              ": C^Cy^Cole^^^^^^^^^^^^3^\r\n";
    ASSERT_TRUE(tv::writeBinaryFile(book, before));
    const IdCard card = cardOf("New", "New", "", "77ab");
    EXPECT_EQ(findCard(book, card), CardInBook::Yes);
    EXPECT_EQ(addCard(book, card, ExistingCard::Keep), AddResult::Kept);
    EXPECT_EQ(tv::readFile(book), before);
    EXPECT_EQ(addCard(book, card, ExistingCard::Update), AddResult::Updated);
    EXPECT_EQ(tv::readFile(book), QByteArray(": A^Al^Adams^^^^^^^^^^^^1^\r\n"
                                             ": New^New^Anonymous^m@x.org^^^^^^^^^^Chad^77ab^\r\n"
                                             ": C^Cy^Cole^^^^^^^^^^^^3^\r\n"));
}

TEST_F(CardBookFile, UnreadableBookIsLeftAlone)
{
    // Makes a folder where the book file should be, so that opening it fails. An unreadable book
    // must not pass for an empty one, or adding would replace it with a single card.
    ASSERT_TRUE(QDir().mkpath(book + "/inside"));
    const IdCard card = cardOf("Dan", "Dan", "Levi", "5120");
    EXPECT_EQ(findCard(book, card), CardInBook::Unreadable);
    EXPECT_EQ(addCard(book, card, ExistingCard::Update), AddResult::Failed);
    EXPECT_TRUE(QDir(book + "/inside").exists());
}

TEST(CardRecord, LongValuesAreCutToTheBookFields)
{
    // Input as wide as the parser lets through: 127 characters of e-mail come down to the book's
    // 51, and 15 digits to 14.
    IdCard card = cardOf("Dan", "Dan", "Levi", "5120");
    card.values[2] = QString(127, 'e');
    card.number = QString(15, '7');
    const tv::AddressRecord r = cardRecord(card);
    EXPECT_EQ(r[tv::AddressField::Email].size(), 51);
    EXPECT_EQ(r[tv::AddressField::Number].size(), 14);
    EXPECT_EQ(r[tv::AddressField::Country], "Chad");
}

TEST(CardRecord, ARecordLineKeepsWithin255CharactersAndNamesWhatWasShortened)
{
    // The colon, fifteen carets and the line feed take 17 of the 255 characters, which leaves 238
    // for all values together; these three alone bring 639.
    IdCard card = cardOf("Dan", "Dan", "Levi", "5120");
    card.values[3] = QString(255, 'w'); // web site, as wide as its field
    card.values[8] = QString(254, 'a'); // address, as wide as its field
    card.values[9] = QString(130, 'c'); // city, wider than its field
    QStringList shortened;
    const tv::AddressRecord r = cardRecord(card, &shortened);
    const QByteArray line = tv::formatAddressBook({r});
    EXPECT_LE(line.size(), 255) << "':', fifteen fields each ended by '^' and the line feed";
    EXPECT_EQ(r[tv::AddressField::Number], "5120") << "the number is never cut";
    EXPECT_EQ(r[tv::AddressField::Email], "m@x.org");
    EXPECT_EQ(shortened, QStringList({"Web Site", "Address", "City"}));
    // A card that fits must report nothing, since the viewer tells the user the names in this
    // list.
    QStringList none;
    cardRecord(cardOf("Dan", "Dan", "Levi", "5120"), &none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(CardBookFile, ACardWithoutANumberIsKnownTheSecondTime)
{
    // With no number to compare, the card must still be recognised, yet two empty numbers alone
    // are no match: Eve is added beside Dan and not taken for him.
    const IdCard card = cardOf("Dan", "Dan", "Levi", "");
    EXPECT_EQ(findCard(book, card), CardInBook::No);
    ASSERT_EQ(addCard(book, card, ExistingCard::Keep), AddResult::Added);
    EXPECT_EQ(findCard(book, card), CardInBook::Yes);
    EXPECT_EQ(addCard(book, card, ExistingCard::Keep), AddResult::Kept);
    EXPECT_EQ(tv::readFile(book), QByteArray(": Dan^Dan^Levi^m@x.org^^^^^^^^^^Chad^^\r\n"));
    // another Tovlet without a number is another record
    EXPECT_EQ(addCard(book, cardOf("Eve", "Eve", "Levi", ""), ExistingCard::Keep),
              AddResult::Added);
}

} // namespace
