/*
 * Checks how log text becomes visits. A table of single lines, each parsed as a whole log, pins
 * down which lines count and what values their fields give. Separate tests then cover what one
 * line cannot show: numbering, shared nicknames, line endings, the cutting of long lines and the
 * difference between a missing and an empty file. Most work on text in memory through parse; the
 * last two go through read with files under a test root.
 */
#include "VisitLog.h"
#include "TestRoot.h"

#include "tv/TextFile.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::graphs;

// One line of a log and what parsing it must give. Rows that are no visit stop at the visit flag
// and leave the rest at its defaults, which the test then never looks at.
struct LineRow {
    // Becomes the end of the test's name through the lambda below, so it must be unique and hold
    // only letters, digits or underscores.
    const char* name;
    LogFormat format;
    QByteArray line;
    bool visit;
    // What a visit holds (when it is one).
    CalendarDate date = {};
    int hour = 0;
    const char* nickname = "";
    int tovlet = 0;
    // Stays empty in visitor log rows, and the test compares it there too: a visit from such a log
    // must give an empty page.
    const char* page = "";
};

class LineRules : public testing::TestWithParam<LineRow>
{
};

TEST_P(LineRules, VisitOrSkipped)
{
    const LineRow& row = GetParam();
    // The row's text carries no line ending of its own; with CR LF added here, even the row with
    // empty text gives the parser a line to read.
    const VisitLog log = VisitLog::parse(row.line + "\r\n", row.format);
    // An assertion rather than an expectation, because front() below needs a visit to exist.
    ASSERT_EQ(log.visits().size(), row.visit ? 1u : 0u);
    if (!row.visit)
        return;
    const Visit& v = log.visits().front();
    // Sequence numbers start at 1, not 0.
    EXPECT_EQ(v.sequence, 1);
    EXPECT_EQ(calendarDate(v.dayNumber), row.date);
    EXPECT_EQ(v.hour, row.hour);
    EXPECT_EQ(log.nickname(v), QLatin1String(row.nickname));
    EXPECT_EQ(v.tovlet, row.tovlet);
    EXPECT_EQ(log.page(v), QLatin1String(row.page));
}

const QByteArray kLongNick(40, 'n');

// An out-of-range date or hour drops the whole line (hour 24, month 13, day 0), while the last
// number never does: with no digits it reads as 0, and 99999999999 stops at 2147483647, the
// largest 32-bit int. Digits count up to the first other character, so "5x" is day 5 and "12ab" is
// 12.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineRules,
    testing::Values(
        LineRow{"FiveCaretsInAVisitorLog",
                LogFormat::Visitors,
                ":05^03^2000^14^Nick^1234#",
                true,
                {5, 3, 2000},
                14,
                "Nick",
                1234},
        // One more field: no visit in this log, a visit in the pages log (page first).
        LineRow{"SixCaretsInAVisitorLog", LogFormat::Visitors, ":lamp.htm^05^03^2000^14^Nick^1234#",
                false},
        LineRow{"SixCaretsInThePagesLog",
                LogFormat::Pages,
                ":lamp.htm^05^03^2000^14^Nick^1234#",
                true,
                {5, 3, 2000},
                14,
                "Nick",
                1234,
                "lamp.htm"},
        LineRow{"FiveCaretsInThePagesLog", LogFormat::Pages, ":05^03^2000^14^Nick^1234#", false},
        LineRow{"NoLeadingColon", LogFormat::Visitors, "05^03^2000^14^Nick^1234#", false},
        LineRow{"FourCarets", LogFormat::Visitors, ":05^03^2000^14^Nick#", false},
        LineRow{"EmptyLine", LogFormat::Visitors, "", false},
        // The server's own line for a visitor who gave no name.
        LineRow{"AnonymousWithoutNumber",
                LogFormat::Visitors,
                ":05^10^2000^09^Anonymous^#",
                true,
                {5, 10, 2000},
                9,
                "Anonymous",
                0},
        LineRow{"LastFieldEndsAtTheHash",
                LogFormat::Visitors,
                ":05^10^2000^09^Dan^51#20",
                true,
                {5, 10, 2000},
                9,
                "Dan",
                51},
        LineRow{"NumbersReadUpToTheFirstOtherCharacter",
                LogFormat::Visitors,
                ":5x^10^2000^9h^Dan^12ab#",
                true,
                {5, 10, 2000},
                9,
                "Dan",
                12},
        LineRow{"HourBeyondTheClock", LogFormat::Visitors, ":05^10^2000^24^Dan^1#", false},
        LineRow{"MonthBeyondTheYear", LogFormat::Visitors, ":05^13^2000^10^Dan^1#", false},
        LineRow{"DayZero", LogFormat::Visitors, ":00^10^2000^10^Dan^1#", false},
        LineRow{"HugeYear", LogFormat::Visitors, ":05^10^99999999999^10^Dan^1#", false},
        LineRow{"HugeNumberStopsAtTheLimit",
                LogFormat::Visitors,
                ":05^10^2000^10^Dan^99999999999#",
                true,
                {5, 10, 2000},
                10,
                "Dan",
                2147483647},
        LineRow{"NicknameCutToItsWidth",
                LogFormat::Visitors,
                ":05^10^2000^10^" + kLongNick + "^7#",
                true,
                {5, 10, 2000},
                10,
                "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
                7},
        // The C library's reading of a number: a plus sign counts only before a digit.
        LineRow{"PlusSignBeforeTheNumber",
                LogFormat::Visitors,
                ":05^03^2000^14^Nick^+12#",
                true,
                {5, 3, 2000},
                14,
                "Nick",
                12},
        LineRow{"PlusThenMinusReadsZero",
                LogFormat::Visitors,
                ":05^03^2000^14^Nick^+-12#",
                true,
                {5, 3, 2000},
                14,
                "Nick",
                0},
        LineRow{"PagesLogKeepsLongerNicknames",
                LogFormat::Pages,
                ":a.htm^05^10^2000^10^" + kLongNick + "^7#",
                true,
                {5, 10, 2000},
                10,
                "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
                7,
                "a.htm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisitLog, CountsValidLinesOnlyAndTakesLfAndCrLf)
{
    // The garbage line takes no sequence number, so Ben is visit 2 although he stands on the third
    // line. The last line has neither "#" nor a line ending and still counts.
    const VisitLog log = VisitLog::parse(":05^03^2000^14^Ann^1#\r\n"
                                         "garbage\n"
                                         ":06^03^2000^15^Ben^2#\n"
                                         ":06^03^2000^16^Ann^1",
                                         LogFormat::Visitors);
    ASSERT_EQ(log.visits().size(), 3u);
    EXPECT_EQ(log.visits()[1].sequence, 2);
    EXPECT_EQ(log.nickname(log.visits()[1]), u"Ben");
    EXPECT_EQ(log.visits()[2].sequence, 3);
    EXPECT_EQ(log.visits()[2].nickname, log.visits()[0].nickname); // one text, held once
    // The lookup gives the same index the visits carry; it is case-sensitive and answers -1 for a
    // nickname not in the log.
    EXPECT_EQ(log.find(QStringLiteral("Ann")), log.visits()[0].nickname);
    EXPECT_EQ(log.find(QStringLiteral("ann")), -1);
    EXPECT_EQ(log.initialRange(), (DateRange{dayNumber(5, 3, 2000), dayNumber(6, 3, 2000)}));
}

// A line is read 255 characters at a time: what comes after is a line of its own.
TEST(VisitLog, LongLinesAreReadInPieces)
{
    const QByteArray visit = ":05^03^2000^14^Ann^1#";
    QByteArray line = ":" + QByteArray(300, 'x');
    // Index 255 is the first character of the second piece. The first piece is ":" and 254 x's,
    // with no "^" and so no visit; the second starts with the visit's ":", and the 25 x's left
    // after its "#" are ignored.
    line.replace(255, visit.size(), visit);
    const VisitLog log = VisitLog::parse(line + "\n" + visit + "\n", LogFormat::Visitors);
    ASSERT_EQ(log.visits().size(), 2u);
    EXPECT_EQ(log.nickname(log.visits()[0]), u"Ann");
}

// Consecutive lines often share a date; each line still gets its own.
TEST(VisitLog, EachLineKeepsItsOwnDate)
{
    // Neighbouring lines differ in the month alone, then the year, then only the hour, then the
    // day, so a date carried over from the line before shows up whichever part was not compared.
    const VisitLog log = VisitLog::parse(":05^03^2000^14^Ann^1#\n"
                                         ":05^04^2000^14^Ann^1#\n"
                                         ":05^04^2001^14^Ann^1#\n"
                                         ":05^04^2001^15^Ann^1#\n"
                                         ":06^04^2001^15^Ann^1#\n",
                                         LogFormat::Visitors);
    ASSERT_EQ(log.visits().size(), 5u);
    const CalendarDate dates[] = {
        {5, 3, 2000}, {5, 4, 2000}, {5, 4, 2001}, {5, 4, 2001}, {6, 4, 2001}};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(calendarDate(log.visits()[i].dayNumber), dates[i]) << "line " << i + 1;
}

// A visit padded to exactly 255 characters is whole; one whose last "^" falls at the 256th
// character loses its end to a piece of its own, so the first piece holds one "^" too few.
TEST(VisitLog, LinesOfTheLongestLength)
{
    const QByteArray head = ":05^03^2000^14^";
    // The head has 15 characters and the tail "^1#" has 3, which leaves 237 for the nickname. The
    // longer line has 240, so its first 255 characters end just before the last "^".
    const QByteArray whole = head + QByteArray(255 - head.size() - 3, 'n') + "^1#";
    const QByteArray longer = head + QByteArray(255 - head.size(), 'n') + "^1#";
    ASSERT_EQ(whole.size(), 255);
    // After the whole line the ending starts at character 256, beyond the first piece, and must
    // not add or spoil a visit.
    for (const char* end : {"\n", "\r\n", ""}) {
        EXPECT_EQ(VisitLog::parse(whole + end, LogFormat::Visitors).visits().size(), 1u) << end;
        EXPECT_EQ(VisitLog::parse(longer + end, LogFormat::Visitors).visits().size(), 0u) << end;
    }
}

TEST(VisitLog, MissingAndEmptyFiles)
{
    tvtest::TestRoot root;
    // Must come before the write below, while the file does not exist yet. Both logs are empty, so
    // only opened() tells a missing file from an empty one.
    const VisitLog missing = VisitLog::read(root.path("Data/Ilist.tvr"), LogFormat::Visitors);
    EXPECT_FALSE(missing.opened());
    EXPECT_TRUE(missing.empty());
    EXPECT_FALSE(missing.initialRange());

    ASSERT_TRUE(tv::writeBinaryFile(root.path("Data/Ilist.tvr"), ""));
    const VisitLog empty = VisitLog::read(root.path("Data/Ilist.tvr"), LogFormat::Visitors);
    EXPECT_TRUE(empty.opened());
    EXPECT_TRUE(empty.empty());
}

TEST(VisitLog, ReadsTheFileTheServerWrites)
{
    tvtest::TestRoot root;
    const QString path = root.path("Data/Hlist.tvr");
    // The lines are passed without an ending, so two visits can only come out if appendLine
    // separates them.
    ASSERT_TRUE(tv::appendLine(path, ":MyPage.htm^05^10^2000^14^Anonymous^#"));
    ASSERT_TRUE(tv::appendLine(path, ":lamp.htm^06^10^2000^09^Dan^5120#"));
    const VisitLog log = VisitLog::read(path, LogFormat::Pages);
    ASSERT_EQ(log.visits().size(), 2u);
    EXPECT_EQ(log.page(log.visits()[1]), u"lamp.htm");
    EXPECT_EQ(log.visits()[1].tovlet, 5120);
    // "09" is read as decimal; the leading zero does not make it octal.
    EXPECT_EQ(log.visits()[1].hour, 9);
}

} // namespace
