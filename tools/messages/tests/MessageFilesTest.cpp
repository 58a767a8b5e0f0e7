// Message file names read from their end, the list files and the list's sort orders.

#include "MessageList.h"
#include "MessageName.h"
#include "MessageSort.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tv::messages;

namespace
{

struct NameRow {
    const char* note;
    const char* fileName;
    const char* nickname;
    const char* day;
    const char* month;
    const char* year;
    const char* number;
    bool text;
};
// GoogleTest finds this overload by the argument's type and prints the note when a row fails;
// without it the struct would come out as raw bytes.
void PrintTo(const NameRow& r, std::ostream* os)
{
    *os << r.note;
}

class MessageNameTest : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(MessageNameTest, FieldsAreTakenFromTheEnd)
{
    const NameRow r = GetParam();
    const MessageName m = parseMessageName(r.fileName);
    EXPECT_EQ(m.nickname, r.nickname);
    EXPECT_EQ(m.day, r.day);
    EXPECT_EQ(m.month, r.month);
    EXPECT_EQ(m.year, r.year);
    EXPECT_EQ(m.number, r.number);
    EXPECT_EQ(isTextMessage(r.fileName), r.text);
}

// The last four dashes split a name: in "Mary-Ann--X-1-2-2025-9.tvv" they cut off 9, 2025, 2 and
// 1, and what stands before them is the nickname. In "---1-2-2025-9.tvt" the third dash is a
// separator, so "--" is left. The lambda turns each note into a test name, so notes must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, MessageNameTest,
    ::testing::Values(
        NameRow{"voice", "Ann-3-4-2024-17.tvv", "Ann", "3", "4", "2024", "17", false},
        NameRow{"text_two_digit_date", "Bo-28-11-2026-5120.tvt", "Bo", "28", "11", "2026", "5120",
                true},
        // A nickname that holds "-" keeps all of them.
        NameRow{"nickname_with_dashes", "Mary-Ann--X-1-2-2025-9.tvv", "Mary-Ann--X", "1", "2",
                "2025", "9", false},
        NameRow{"nickname_only_dashes", "---1-2-2025-9.tvt", "--", "1", "2", "2025", "9", true},
        // Too few fields: the whole base name stands as the nickname, so it can be listed.
        NameRow{"too_few_fields", "odd-name.tvt", "odd-name", "", "", "", "", true},
        NameRow{"no_extension", "Cy-1-2-2025-7", "Cy", "1", "2", "2025", "7", true}),
    [](const auto& info) { return std::string(info.param.note); });

TEST(MessageBaseName, IsNickDayMonthYearNumberWithoutLeadingZeros)
{
    // QDate takes year, month, day while the name runs day, month, year. The result ends in a dot,
    // so the caller adds just "tvv" or "tvt".
    EXPECT_EQ(messageBaseName("Ann", QDate(2024, 4, 3), "17"), "Ann-3-4-2024-17.");
    const QByteArray file = messageBaseName("A-b", QDate(2026, 12, 15), "900") + "tvv";
    const MessageName m = parseMessageName(file);
    EXPECT_EQ(m.nickname, "A-b");
    EXPECT_EQ(m.day + m.month + m.year + m.number, "15122026900");
}

class MessageListTest : public ::testing::Test
{
protected:
    // Bytes go out unchanged, so a test decides its own line ends, and the path comes back ready
    // for load. A failed write is an EXPECT because an ASSERT needs a function that returns void.
    QString write(const char* name, const QByteArray& text)
    {
        const QString path = root.path(QStringLiteral("Message/") + QLatin1String(name));
        EXPECT_TRUE(tv::writeBinaryFile(path, text));
        return path;
    }
    // Packs number, status character and file name into one string, such as "2;Bo-1-1-2024-5.tvt",
    // so a single comparison checks the numbering, the statuses and the order.
    static QByteArrayList names(const MessageList& list)
    {
        QByteArrayList out;
        for (const MessageEntry& e : list.entries())
            out << QByteArray::number(e.number) + e.status + e.fileName;
        return out;
    }
    tvtest::TestRoot root;
};

// Three of the eight lines are kept, numbered 1 to 3 without gaps for those skipped in between.
// Skipped are lines with no ":" or ";" in front, an overlong name, a path that leaves the folder
// and a bare status character. The last line ends in "\n" alone and still counts.
TEST_F(MessageListTest, AKeptListKeepsStatusesAndSkipsWhatIsNotAMessageLine)
{
    MessageList list;
    const QByteArray tooLong = ':' + QByteArray(99, 'x') + ".tvt";
    EXPECT_EQ(list.load(write("Filelist.tvm", ":Ann-3-4-2024-17.tvv\r\n"
                                              ";Bo-1-1-2024-5.tvt\r\n"
                                              "Yes\r\n"
                                              "#Cy-1-1-2024-6.tvt\r\n" +
                                                  tooLong +
                                                  "\r\n"
                                                  ":../../outside.tvt\r\n"
                                                  ":\r\n"
                                                  ";Dee-2-2-2025-8.tvv\n")),
              3);
    EXPECT_EQ(names(list), (QByteArrayList{"1:Ann-3-4-2024-17.tvv", "2;Bo-1-1-2024-5.tvt",
                                           "3;Dee-2-2-2025-8.tvv"}));
    EXPECT_EQ(list.entries()[1].name.nickname, "Bo");
    EXPECT_FALSE(list.entries()[0].deleteMark);
}

// Ann's second arrival turns ";" back into ":" but leaves her entry at number 1, while Cy is new
// and goes to the end as number 3. load returns 2 because it counts the renewed entry as well as
// the added one.
TEST_F(MessageListTest, AMessageCollectedAgainIsListedOnceAndNewAgain)
{
    MessageList list;
    list.load(write("Filelist.tvm", ";Ann-3-4-2024-17.tvv\r\n;Bo-1-1-2024-5.tvt\r\n"));
    EXPECT_EQ(
        list.load(write("Message.tvm", "Yes\r\n:Ann-3-4-2024-17.tvv\r\n:Cy-1-1-2024-6.tvt\r\n"),
                  ListFile::Collected),
        2);
    EXPECT_EQ(names(list), (QByteArrayList{"1:Ann-3-4-2024-17.tvv", "2;Bo-1-1-2024-5.tvt",
                                           "3:Cy-1-1-2024-6.tvt"}));
}

struct CollectedRow {
    const char* note;
    const char* text;
    int entries;
};
void PrintTo(const CollectedRow& r, std::ostream* os)
{
    *os << r.note;
}
// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the one from MessageListTest.
class CollectedListTest : public MessageListTest, public ::testing::WithParamInterface<CollectedRow>
{
};

TEST_P(CollectedListTest, IsReadOnlyAfterAYesLine)
{
    MessageList list;
    list.load(write("Message.tvm", GetParam().text), ListFile::Collected);
    EXPECT_EQ(int(list.entries().size()), GetParam().entries);
}

// A first line of "y" is enough. Without such a line the valid entry is ignored and the list stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    Heads, CollectedListTest,
    ::testing::Values(CollectedRow{"yes", "Yes\r\n:a-1-1-2024-1.tvt\r\n", 1},
                      CollectedRow{"lower_case_y", "y\r\n:a-1-1-2024-1.tvt\r\n", 1},
                      CollectedRow{"no_yes_line", ":a-1-1-2024-1.tvt\r\n", 0},
                      CollectedRow{"only_yes", "Yes\r\n", 0}, CollectedRow{"empty_file", "", 0}),
    [](const auto& info) { return std::string(info.param.note); });

TEST_F(MessageListTest, WritingKeepsListOrderStatusesAndLineEnds)
{
    MessageList list;
    list.load(write("Filelist.tvm", ";Bo-1-1-2024-5.tvt\r\n:Ann-3-4-2024-17.tvv\r\n"));
    list.markRead("Ann-3-4-2024-17.tvv");
    const QString out = root.path(QStringLiteral("Message/Filelist.tvm"));
    ASSERT_TRUE(list.write(out));
    EXPECT_EQ(tv::readFile(out).value_or(""), ";Bo-1-1-2024-5.tvt\r\n;Ann-3-4-2024-17.tvv\r\n");
    // Marking alone removes nothing; takeMarked does, and returns the names it took. Ann's entry
    // keeps number 2, so numbers are not closed up after a removal.
    list.setDeleteMark("Bo-1-1-2024-5.tvt", true);
    EXPECT_EQ(list.takeMarked(), std::vector<QByteArray>{"Bo-1-1-2024-5.tvt"});
    EXPECT_EQ(names(list), QByteArrayList{"2;Ann-3-4-2024-17.tvv"});
}

TEST_F(MessageListTest, AMissingFileMeansNoEntries)
{
    MessageList list;
    EXPECT_EQ(list.load(root.path(QStringLiteral("Message/Filelist.tvm"))), 0);
    EXPECT_TRUE(list.empty());
}

// Sorting: four messages whose keys differ in every column.
class MessageSortTest : public MessageListTest
{
protected:
    void SetUp() override
    {
        // Days 9 and 10 of one month tell a numeric order from a text order.
        list.load(write("Filelist.tvm", ":Cy-10-1-2025-1.tvt\r\n"    // new text
                                        ";Zed-20-12-2024-2.tvv\r\n"  // read voice
                                        ":bob-1-2-2025-3.tvv\r\n"    // new voice
                                        ";ann-9-1-2025-4.tvt\r\n")); // read text
    }
    QByteArrayList sorted(SortColumn column, bool reversed)
    {
        std::vector<const MessageEntry*> order;
        for (const MessageEntry& e : list.entries())
            order.push_back(&e);
        sortEntries(order, column, reversed);
        QByteArrayList out;
        for (const MessageEntry* e : order)
            out << e->name.nickname;
        return out;
    }
    MessageList list;
};

TEST_F(MessageSortTest, FirstClickOrders)
{
    // Type puts read before new and, within each, voice before text. Name runs from Z to A and
    // ignores case, or "bob" would come before "Zed". Date starts with the oldest.
    EXPECT_EQ(sorted(SortColumn::Type, false), (QByteArrayList{"Zed", "ann", "bob", "Cy"}));
    EXPECT_EQ(sorted(SortColumn::Name, false), (QByteArrayList{"Zed", "Cy", "bob", "ann"}));
    EXPECT_EQ(sorted(SortColumn::Date, false), (QByteArrayList{"Zed", "ann", "Cy", "bob"}));
}

TEST_F(MessageSortTest, EachClickReversesThatColumnOnly)
{
    // click returns the reversed flag for sortEntries: false for a column's first click, true for
    // its second, false for its third. Name starts at false although Date stands at true.
    SortState state;
    EXPECT_FALSE(state.click(SortColumn::Date));
    EXPECT_TRUE(state.click(SortColumn::Date));
    EXPECT_FALSE(state.click(SortColumn::Name));
    EXPECT_FALSE(state.click(SortColumn::Date));
    EXPECT_EQ(sorted(SortColumn::Date, true), (QByteArrayList{"bob", "Cy", "ann", "Zed"}));
    EXPECT_EQ(sorted(SortColumn::Name, true), (QByteArrayList{"ann", "bob", "Cy", "Zed"}));
}

} // namespace
