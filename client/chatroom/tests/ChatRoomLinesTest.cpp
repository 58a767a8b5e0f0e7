#include "ChatRoomLines.h"

#include <gtest/gtest.h>

namespace
{

using tv::peer::ChatRoomLines;

struct NameRow {
    const char* note;
    const char* line;
    const char* name;
};
// GoogleTest finds this by argument lookup and shows the note instead of the raw bytes when a row
// fails.
void PrintTo(const NameRow& r, std::ostream* os)
{
    *os << r.note;
}

class FellowName : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(FellowName, TakenFromTheLineText)
{
    EXPECT_EQ(ChatRoomLines::fellowName(QString::fromLatin1(GetParam().line)),
              QString::fromLatin1(GetParam().name));
}

// A line beginning with "<" has its name taken after 15 characters, whatever they are: "<" and the
// letters a to n make 15, so "Bob" follows. A shorter one gives "Anonymous".
INSTANTIATE_TEST_SUITE_P(
    Rows, FellowName,
    ::testing::Values(NameRow{"public line", "Dan> hi", "Dan"},
                      NameRow{"text holds another >", "Dan> a > b", "Dan"},
                      NameRow{"whisper received", "<Whisper from: Dan> hello", "Dan"},
                      NameRow{"14 characters", "<Whisper from:", "Anonymous"},
                      NameRow{"15 characters: nothing after the prefix", "<Whisper from: ", ""},
                      NameRow{"any other line beginning with <", "<abcdefghijklmnBob> x", "Bob"},
                      NameRow{"no > at all", "just text", "just text"},
                      NameRow{"empty name", "> hi", ""}));

TEST(ChatRoomLines, OwnWhenFromTheLocalIpOrTheSendersWhisperCopy)
{
    EXPECT_TRUE(ChatRoomLines::isOwn("Me> hi", "10.0.0.1", "10.0.0.1"));
    EXPECT_FALSE(ChatRoomLines::isOwn("Dan> hi", "10.0.0.2", "10.0.0.1"));
    EXPECT_TRUE(ChatRoomLines::isOwn("<Whisper to: Dan> hello", "10.0.0.2", "10.0.0.1"));
    EXPECT_TRUE(ChatRoomLines::isOwn("<WHISPER TO: Dan> hello", "10.0.0.2", "10.0.0.1"));
    EXPECT_FALSE(ChatRoomLines::isOwn("<Whisper from: Dan> hello", "10.0.0.2", "10.0.0.1"));
    // Two empty addresses are equal, yet must not make a line own.
    EXPECT_FALSE(ChatRoomLines::isOwn("Dan> hi", "", ""));
}

TEST(ChatRoomLines, The31stLineKeeps31RowsThe32ndRemovesTheOldest)
{
    ChatRoomLines lines("10.0.0.1");
    for (int i = 0; i < 31; ++i)
        EXPECT_FALSE(lines.append(QStringLiteral("Dan> %1").arg(i), "10.0.0.2"));
    EXPECT_EQ(lines.size(), 31);
    // append returns true when it pushed out the oldest row; of texts 0 to 31, those from 1 on
    // remain.
    EXPECT_TRUE(lines.append("Dan> 31", "10.0.0.2"));
    ASSERT_EQ(lines.size(), 31);
    EXPECT_EQ(lines.at(0).text, "Dan> 1");
    EXPECT_EQ(lines.at(30).text, "Dan> 31");
}

TEST(ChatRoomLines, OwnLinesAreNeverHighlighted)
{
    ChatRoomLines lines("10.0.0.1");
    lines.append("Me> hi", "10.0.0.1");
    lines.append("Dan> hi", "10.0.0.2");
    EXPECT_FALSE(lines.highlight(0));
    EXPECT_FALSE(lines.at(0).highlighted);
    EXPECT_TRUE(lines.highlight(1));
    EXPECT_TRUE(lines.at(1).highlighted);
    // Row -1 stands for no row and clears the mark.
    EXPECT_TRUE(lines.highlight(-1));
    EXPECT_FALSE(lines.at(1).highlighted);
}

} // namespace
