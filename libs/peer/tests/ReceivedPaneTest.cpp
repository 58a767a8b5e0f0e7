/*
 * Feeds bytes and strings to the chat pane that shows what a peer typed, and compares the stored
 * text, the display text and the change reported for each step. The pane stores a line break as CR
 * LF but displays it as a single character, so lengths of the stored text and counts in a
 * PaneChange differ by one per break. Control bytes edit the text or ask for a beep instead of
 * appearing. The later tests fill the pane to its limit of 25500 stored characters to check how
 * old text makes room.
 */
#include "ReceivedPane.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::chat;

struct PaneRow {
    const char* note;
    QByteArray bytes;
    QString text; // with "\r\n" line breaks
};
void PrintTo(const PaneRow& r, std::ostream* os)
{
    *os << r.note;
}

class PaneBytes : public ::testing::TestWithParam<PaneRow>
{
};

TEST_P(PaneBytes, ShownAsTheChatRulesSay)
{
    ReceivedPane pane;
    // Bytes go in one at a time, so the effect of a backspace depends on what the earlier ones
    // left behind.
    for (char b : GetParam().bytes)
        pane.receive(b);
    EXPECT_EQ(pane.text(), GetParam().text);
}

// Backspace takes a whole line break, both CR and LF. Bytes from 0x80 up follow the Windows code
// page, where 0x80 is the euro and 0x93 and 0x94 are quotes. The ring row splits its literal
// because "\x12b" would be read as one longer hex escape, and the zero-byte row gives its length
// so that the literal is not cut at the zero.
INSTANTIATE_TEST_SUITE_P(
    Rows, PaneBytes,
    ::testing::Values(PaneRow{"plain characters", "Hi", "Hi"},
                      PaneRow{"backspace after ab leaves a", "ab\b", "a"},
                      PaneRow{"carriage return is a line break", "a\rb", "a\r\nb"},
                      PaneRow{"backspace right after a line break removes it", "a\r\b", "a"},
                      PaneRow{"backspace on an empty pane deletes nothing", "\b\bx", "x"},
                      PaneRow{"the ring shows nothing",
                              "a\x12"
                              "b",
                              "ab"},
                      PaneRow{"a lone line feed shows nothing", "a\nb", "ab"},
                      PaneRow{"zero bytes show nothing", QByteArray("a\0b", 3), "ab"},
                      PaneRow{"a tab is kept", "a\tb", "a\tb"},
                      PaneRow{"markup is just characters", "<b>x</b>", "<b>x</b>"},
                      PaneRow{"code page bytes", "caf\xe9", QStringLiteral("café")},
                      PaneRow{"a peer's 0x80 is the euro", "5\x80", QStringLiteral("5€")},
                      PaneRow{"the code page's quotes", "\x93hi\x94", QStringLiteral("“hi”")}));

TEST(ReceivedPane, RingAsksForABeepAndTheChangesDescribeTheDisplay)
{
    ReceivedPane pane;
    // Byte 18 is the ring. It adds nothing to the text, which the length of 0 at the end confirms.
    EXPECT_EQ(pane.receive(18).outcome, PaneChange::Beep);
    const PaneChange br = pane.receive(13);
    EXPECT_EQ(br.outcome, PaneChange::Changed);
    EXPECT_EQ(br.append, "\n");
    const PaneChange bs = pane.receive(8);
    // One character is deleted on the display while the stored text shrinks by two, from CR LF to
    // nothing.
    EXPECT_EQ(bs.deleteBack, 1); // the line break is one display character
    EXPECT_EQ(pane.length(), 0);
}

TEST(ReceivedPane, NeverGrowsBeyondTheLimitTheFirstHalfGoesToALineStart)
{
    ReceivedPane pane;
    const QString line = QString(98, u'x') + u'\n'; // 100 characters with CR LF
    // 255 lines of 100 stored characters make exactly 25500, so the pane is full but nothing has
    // been trimmed yet.
    for (int i = 0; i < 255; ++i)
        pane.append(line);
    ASSERT_EQ(pane.length(), 25500);
    // One character over the limit triggers the trim, and the new character is added after the
    // older text has gone.
    const PaneChange c = pane.receive('y');
    EXPECT_EQ(c.outcome, PaneChange::Changed);
    // The middle character (12750) is on the line that starts at 12700.
    EXPECT_EQ(pane.length(), 25500 - 12700 + 1);
    // That is 12573, the count a display with single-character breaks has to remove from its
    // front.
    EXPECT_EQ(c.trimFront, 12700 - 127); // 127 line breaks were single display characters
    EXPECT_TRUE(pane.text().startsWith(QString(98, u'x') + "\r\n"));
    EXPECT_TRUE(pane.text().endsWith(u'y'));
}

TEST(ReceivedPane, OneLineWithoutBreaksIsCutAtTheMiddle)
{
    ReceivedPane pane;
    // Exactly the limit is accepted in one piece. With no line start to cut at, the next character
    // removes the first 12750, leaving 12750 + 1.
    pane.append(QString(25500, u'a'));
    pane.receive('b');
    EXPECT_LE(pane.length(), 25500);
    EXPECT_EQ(pane.length(), 12751);
}

TEST(ReceivedPane, MoreThanTheLimitAtOnceIsRefusedAndShowsNothing)
{
    ReceivedPane pane;
    pane.receive('a');
    // A piece that could not fit even in an empty pane is refused as a whole. Nothing is trimmed
    // for it, so the "a" survives.
    EXPECT_EQ(pane.append(QString(25501, u'z')).outcome, PaneChange::TooLong);
    EXPECT_EQ(pane.text(), "a");
}

TEST(ReceivedPane, DisplayTextHasSingleLineBreaks)
{
    ReceivedPane pane;
    for (char b : QByteArray("ab\rcd"))
        pane.receive(b);
    // The same break reads as CR LF in text() but LF here, which is the form the counts in
    // PaneChange refer to.
    EXPECT_EQ(pane.displayText(), "ab\ncd");
}

} // namespace
