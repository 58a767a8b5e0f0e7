// Listing lines as a collection reads them: the whole name of a file and its size, and which
// listed files can be messages of the suite.

#include "FtpReply.h"

#include <cctype>
#include <gtest/gtest.h>

using namespace tvftp;

namespace
{

// Turns a row's note into a test name. GoogleTest accepts just letters, digits and underscores
// there, so "3 MB of voice" becomes "3_MB_of_voice". Notes in one suite must still differ after
// this.
std::string rowName(const char* note)
{
    std::string name;
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // can hold.
    for (const char* c = note; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

struct EntryRow {
    const char* note;
    const char* line;
    bool listed;
    const char* name;
    // The expected size in bytes; -1 stands for a line whose form gives no size.
    qint64 size;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace.
// A failing row is then shown by its note.
void PrintTo(const EntryRow& r, std::ostream* os)
{
    *os << r.note;
}

class ListedEntryTest : public ::testing::TestWithParam<EntryRow>
{
};

TEST_P(ListedEntryTest, TakesTheWholeNameAndTheSize)
{
    const EntryRow& r = GetParam();
    const auto entry = listedEntry(r.line);
    // An assertion, not an expectation: a mismatch must stop the test before the entry is
    // dereferenced below.
    ASSERT_EQ(entry.has_value(), r.listed);
    // Rows that expect no entry end here, so their name and size are not compared.
    if (!entry)
        return;
    EXPECT_EQ(entry->name, r.name);
    EXPECT_EQ(entry->size, r.size);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ListedEntryTest,
    ::testing::Values(
        EntryRow{"unix listing",
                 "-rw-r--r--   1 owner group 9520 Dec 30 22:00 Ann-1-2-2024-9.tvv\r\n", true,
                 "Ann-1-2-2024-9.tvv", 9520},
        EntryRow{"a name with blanks stays whole",
                 "-rw-r--r-- 1 o g 12 Jan 01 2024 Bob Smith-1-2-2024-9.tvt", true,
                 "Bob Smith-1-2-2024-9.tvt", 12},
        EntryRow{"a big file says its size", "-rw-r--r-- 1 o g 3145728 Jan 01 10:00 big.tvv", true,
                 "big.tvv", 3145728},
        EntryRow{"another form gives its last word", "-rw 12 c.tvt", true, "c.tvt", -1},
        EntryRow{"a folder is no file", "drwxr-xr-x 2 o g 4096 Jan 01 10:00 old.tvv", false, "", 0},
        EntryRow{"a total line is no file", "total 12", false, "", 0}),
    [](const auto& info) { return rowName(info.param.note); });

struct MessageRow {
    const char* note;
    const char* name;
    qint64 size;
    bool message;
};
void PrintTo(const MessageRow& r, std::ostream* os)
{
    *os << r.note;
}

class SuiteMessageTest : public ::testing::TestWithParam<MessageRow>
{
};

TEST_P(SuiteMessageTest, IsWhatTheSuiteCouldHaveMade)
{
    const MessageRow& r = GetParam();
    EXPECT_EQ(suiteMessage(ListedEntry{r.name, r.size}), r.message);
}

// Kept at namespace scope because a row below stores the pointer from constData(), which must stay
// valid until the tests have run.
const QByteArray kLongName = QByteArray(95, 'a') + ".tvt"; // 99 characters

// The limits are tested from both sides: voice passes at 136 * 70 = 9520 bytes and fails at 9521,
// text passes at 512 and fails at 513.
INSTANTIATE_TEST_SUITE_P(
    Names, SuiteMessageTest,
    ::testing::Values(
        MessageRow{"the largest voice message", "Ann-1-2-2024-9.tvv", 136 * 70, true},
        MessageRow{"one byte more", "Ann-1-2-2024-9.tvv", 136 * 70 + 1, false},
        MessageRow{"3 MB of voice", "Ann-1-2-2024-9.tvv", 3 * 1024 * 1024, false},
        MessageRow{"256 line ends of text", "Ann-1-2-2024-9.tvt", 512, true},
        MessageRow{"text over that", "Ann-1-2-2024-9.tvt", 513, false},
        MessageRow{"size not listed: the transfer's cap decides", "Ann-1-2-2024-9.tvt", -1, true},
        MessageRow{"a nickname with dashes", "Mary-Ann-9-1-2025-7.tvt", 2, true},
        MessageRow{"a blank", "Bob Smith-1-2-2024-9.tvt", 2, false},
        MessageRow{"a character nicknames never hold", "Bob_S-1-2-2024-9.tvt", 2, false},
        MessageRow{"longer than a list line holds", kLongName.constData(), 2, false},
        MessageRow{"a parent reference", "..tvt", 2, false}),
    [](const auto& info) { return rowName(info.param.note); });

} // namespace
