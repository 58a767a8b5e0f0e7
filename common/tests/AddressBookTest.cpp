/*
 * Checks how address book lines turn into records and back into text, how a number is looked up,
 * and where a new record goes in an ordered book. Line parsing and insert order run as tables of
 * rows; the other tests compare whole texts, files or single results. Two rules are held apart:
 * parsing keeps a field as long as it was read, while setting one cuts it to its width.
 */
#include "tv/AddressBook.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{

using tv::AddressField;
using tv::AddressReader;
using tv::AddressRecord;

// Fields that are not passed stay empty; the passed ones go through set(), so they are cut to
// their widths.
AddressRecord record(int key, const QString& nick, const QString& first, const QString& last,
                     const QString& number)
{
    AddressRecord r;
    r.key = key;
    r.set(AddressField::Nickname, nick);
    r.set(AddressField::First, first);
    r.set(AddressField::Last, last);
    r.set(AddressField::Number, number);
    return r;
}

// One input and what the last record parsed from it must hold. With a count of 0 there is no last
// record, and key, field and value are ignored.
struct LineRow {
    const char* note;
    AddressReader reader;
    QByteArray bytes;
    int count;
    int key;            // key of the last record
    AddressField field; // a field of the last record to check
    QByteArray value;
};
void PrintTo(const LineRow& r, std::ostream* os)
{
    *os << r.note;
}

class AddressBookLines : public ::testing::TestWithParam<LineRow>
{
};

TEST_P(AddressBookLines, ParsedAsTheReaderTakesThem)
{
    const LineRow& row = GetParam();
    const auto records = tv::parseAddressBook(row.bytes, row.reader);
    // Has to end the test on a mismatch, because back() on an empty vector is undefined.
    ASSERT_EQ(int(records.size()), row.count);
    if (row.count == 0)
        return;
    EXPECT_EQ(records.back().key, row.key);
    EXPECT_EQ(records.back()[row.field], QString::fromLatin1(row.value));
}

// All 15 fields in file order, each closed by its own '^', the last one included. The blank after
// ':' is part of the nickname.
const QByteArray kFull =
    ": Nick^Ann^Lee^a@b.org^www.b.org^1^2^3^4^Main 5^Haifa^HA^31000^Israel^77^\r\n";

// The two junk-line rows give the same bytes to both readers. Book makes records of the junk line
// and the empty one, so the ':' line gets key 3; Viewer passes over both and gives it key 1. In
// the '#' row City is the eleventh field, right after the address, so it comes out right only if
// '#' does not end the line.
INSTANTIATE_TEST_SUITE_P(
    Rows, AddressBookLines,
    ::testing::Values(
        LineRow{"a full record: the nickname keeps its leading blank", AddressReader::Book, kFull,
                1, 1, AddressField::Nickname, " Nick"},
        LineRow{"the last field is the Tovlet number", AddressReader::Book, kFull, 1, 1,
                AddressField::Number, "77"},
        LineRow{"LF line ends as well as CRLF", AddressReader::Book, ":a^b^c^\n:d^e^f^\n", 2, 2,
                AddressField::Last, "f"},
        LineRow{"a short line leaves the missing fields empty", AddressReader::Book,
                ":Nick^Ann\r\n", 1, 1, AddressField::First, "Ann"},
        LineRow{"a short line: the number is empty", AddressReader::Book, ":Nick^Ann\r\n", 1, 1,
                AddressField::Number, ""},
        LineRow{"the book takes every line and counts it", AddressReader::Book,
                "junk line\r\n\r\n:x^y^z^\r\n", 3, 3, AddressField::Last, "z"},
        LineRow{"the viewer takes only ':' lines and counts them", AddressReader::Viewer,
                "junk line\r\n\r\n:x^y^z^\r\n", 1, 1, AddressField::Last, "z"},
        LineRow{"a '#' belongs to the value", AddressReader::Viewer,
                ":n^f^l^e^w^h^c^f^w^Apt #5^City^\r\n", 1, 1, AddressField::City, "City"},
        LineRow{"a last line without a line end still counts", AddressReader::Book,
                ":a^b^c^\r\n:d^e^Last", 2, 2, AddressField::Last, "Last"},
        LineRow{"an over-long line stays one record, its fields kept as read", AddressReader::Book,
                ":" + QByteArray(400, 'x') + "^" + QByteArray(40, 'p') + "\r\n", 1, 1,
                AddressField::Nickname, QByteArray(400, 'x')},
        LineRow{"an empty file is an empty book", AddressReader::Book, "", 0, 0,
                AddressField::Nickname, ""}));

// Six fields go in and fifteen come out: of the ten carets that end the expected line, one closes
// the home phone and nine stand for the empty fields after it. The formatted text ends in a bare
// LF although the input had CRLF.
TEST(AddressBook, OverlongFieldsAreKeptAsReadAndWrittenBackUnchanged)
{
    const auto records =
        tv::parseAddressBook(":" + QByteArray(300, 'n') + "^f^l^" + QByteArray(80, 'e') + "^w^" +
                                 QByteArray(30, '5') + "^\r\n",
                             AddressReader::Book);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][AddressField::Nickname].size(), 300);
    EXPECT_EQ(records[0][AddressField::Email].size(), 80);
    EXPECT_EQ(records[0][AddressField::HomePhone].size(), 30);
    EXPECT_EQ(records[0][AddressField::Last], "l");
    // nothing that nobody touched is shortened on the way back
    EXPECT_EQ(tv::formatAddressBook(records), ":" + QByteArray(300, 'n') + "^f^l^" +
                                                  QByteArray(80, 'e') + "^w^" +
                                                  QByteArray(30, '5') + "^^^^^^^^^^\n");
    // what is set is cut to its field
    auto changed = records[0];
    changed.set(AddressField::Email, QString(80, u'e'));
    EXPECT_EQ(changed[AddressField::Email].size(), 51);
}

// The saved bytes must equal the parsed ones, line ends included. In the second record twelve
// carets follow C: one closes it, eleven stand for the empty fields before the number 9.
TEST(AddressBook, WrittenWithCrLfAndReadBackUnchanged)
{
    tvtest::TestRoot root;
    const auto records =
        tv::parseAddressBook(kFull + ":Other^B^C^^^^^^^^^^^^9^\r\n", AddressReader::Book);
    ASSERT_TRUE(tv::saveAddressBook(tv::addressBookPath(), records));
    EXPECT_EQ(tv::readFile(tv::addressBookPath()), kFull + ":Other^B^C^^^^^^^^^^^^9^\r\n");
    const tv::AddressBookFile back =
        tv::loadAddressBook(tv::addressBookPath(), AddressReader::Book);
    EXPECT_EQ(back.status, tv::AddressBookStatus::Loaded);
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[1].fields, records[1].fields);
}

TEST(AddressBook, MissingAndUnreadableFilesAreTold)
{
    tvtest::TestRoot root;
    EXPECT_EQ(tv::loadAddressBook(root.path("Data/none.tvr"), AddressReader::Book).status,
              tv::AddressBookStatus::Missing);
    // A folder where the file should be cannot be read as a book.
    EXPECT_EQ(tv::loadAddressBook(root.path("Data"), AddressReader::Book).status,
              tv::AddressBookStatus::Unreadable);
}

// The result is an index into the book, not a record key: key 1 is found at 0. The whole number
// has to match, so "7" does not find "77".
TEST(AddressBook, NumberFoundWithoutRegardToCase)
{
    const std::vector<AddressRecord> book{record(1, "a", "A", "A", "12ab"),
                                          record(2, "b", "B", "B", "77")};
    EXPECT_EQ(tv::findAddressByNumber(book, "12AB"), 0u);
    EXPECT_EQ(tv::findAddressByNumber(book, "77"), 1u);
    EXPECT_EQ(tv::findAddressByNumber(book, "7"), std::nullopt);
}

struct OrderRow {
    const char* note;
    const char* last;
    const char* first;
    size_t at;
};
void PrintTo(const OrderRow& r, std::ostream* os)
{
    *os << r.note;
}

class AddressOrder : public ::testing::TestWithParam<OrderRow>
{
};

TEST_P(AddressOrder, NewRecordGoesInNameOrder)
{
    // The book is already in order by last name, which decides first: Adams goes to 0 in spite of
    // the first name Zed. First names count only between equal last names, and case is ignored in
    // both. Cole, Eve lands behind Dan Cole and before Dunn, at 2.
    const std::vector<AddressRecord> book{record(1, "", "Bob", "Brown", "1"),
                                          record(2, "", "Dan", "Cole", "2"),
                                          record(3, "", "Amy", "Dunn", "3")};
    EXPECT_EQ(tv::addressInsertPosition(book, GetParam().last, GetParam().first), GetParam().at);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressOrder,
    ::testing::Values(OrderRow{"before all", "Adams", "Zed", 0},
                      OrderRow{"same last name, earlier first name", "cole", "Ann", 1},
                      OrderRow{"same last and first name goes before", "COLE", "dan", 1},
                      OrderRow{"same last name, later first name", "Cole", "Eve", 2},
                      OrderRow{"after all names: appended", "Zimmer", "A", 3}));

TEST(AddressBook, EmptyBookTakesTheFirstRecordAtTheStart)
{
    EXPECT_EQ(tv::addressInsertPosition({}, "Lee", "Ann"), 0u);
}

} // namespace
