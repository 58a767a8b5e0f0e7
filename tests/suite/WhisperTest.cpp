// Whispers between two simulated users, each with a chat room listening on a loopback
// address of its own.
#include "ChatRoom.h"
#include "LayoutCheck.h"
#include "TestRoot.h"
#include "WhisperWindow.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using namespace tv::peer;

// One command line and the fields it must parse to. GoogleTest finds PrintTo() by the type's
// namespace, so a failing case is reported by its note.
struct ArgsRow {
    const char* note;
    const char* line;
    WhisperArgs args;
};
void PrintTo(const ArgsRow& r, std::ostream* os)
{
    *os << r.note;
}

class WhisperCommandLine : public ::testing::TestWithParam<ArgsRow>
{
};

TEST_P(WhisperCommandLine, FieldsAndDefaults)
{
    const WhisperArgs a = parseWhisperCommandLine(QString::fromLatin1(GetParam().line));
    const WhisperArgs& e = GetParam().args;
    EXPECT_EQ(a.peerIp, e.peerIp);
    EXPECT_EQ(a.peerNickname, e.peerNickname);
    EXPECT_EQ(a.ownNickname, e.ownNickname);
    EXPECT_EQ(a.line, e.line);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WhisperCommandLine,
    ::testing::Values(
        ArgsRow{"empty: the defaults", "", {"127.0.0.1", "Test", "Test", "Test"}},
        ArgsRow{"from a member's popup", "10.0.0.2^Dan^Ann^^", {"10.0.0.2", "Dan", "Ann", ""}},
        ArgsRow{"from the chat room",
                "10.0.0.2^Dan^Ann^Dan> hi^",
                {"10.0.0.2", "Dan", "Ann", "Dan> hi"}}));

TEST(WhisperText, CarriageReturnsBecomeBlanksAndTheTextIsCut)
{
    // A bare line feed comes out as a blank and a line feed, so these three characters become
    // four.
    EXPECT_EQ(whisperText("a\nb"), "a \nb");
    EXPECT_EQ(whisperText(QString(300, u'x')).size(), 254);
    EXPECT_EQ(whisperText(""), "");
}

class WhisperTest : public ::testing::Test
{
protected:
    struct Room {
        Room(const QString& nick, const QString& ip)
            : room(ChatRoomSelf{nick, "1", ip, QHostAddress(ip)}, &members)
        {
        }
        // Must stay above `room`, which is handed its address: members are built in the order
        // declared and destroyed in reverse, so the list outlives the room.
        tv::client::MemberList members;
        ChatRoom room;
    };
    tv::Skin skin_ = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
};

TEST_F(WhisperTest, ReachesTheAddresseeAsFromAndTheSenderAsTo)
{
    // Each test that uses addresses has its own third number (here 127.185.1.x), so rooms of
    // different tests do not meet on one address.
    Room ann("Ann", "127.185.1.1"), dan("Dan", "127.185.1.2");
    ASSERT_TRUE(ann.room.startListening());
    ASSERT_TRUE(dan.room.startListening());
    // The window goes away by itself after sending; the QPointer turns null then, which the last
    // check waits for.
    QPointer<WhisperWindow> w =
        new WhisperWindow({"127.185.1.2", "Dan", "Ann", "Dan> hi"},
                          {QHostAddress("127.185.1.1"), "127.185.1.1"}, skin_);
    w->show();
    QTest::keyClicks(w->typingPane(), "hello there");
    const QString png = QDir::temp().filePath("tovera-whisper.png");
    EXPECT_TRUE(w->grab().save(png));
    // Has to run before Return is pressed: the check skips hidden widgets, and the window closes
    // once the whisper is sent.
    EXPECT_EQ(tvtest::layoutProblems(&*w), QStringList());
    std::cout << "Tv_MessagerS window: " << png.toStdString() << "\n";
    QTest::keyClick(w->typingPane(), Qt::Key_Return);

    // qWaitFor() keeps the event loop turning, which lets both rooms read their sockets in this
    // thread. ASSERT, because at(0) below needs a line to be there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.room.lines().size() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ann.room.lines().size() == 1; }, 5000));
    EXPECT_EQ(dan.room.lines().at(0).text, "<Whisper from: Ann> hello there");
    EXPECT_FALSE(dan.room.lines().at(0).own);
    EXPECT_EQ(ann.room.lines().at(0).text, "<Whisper to: Dan> hello there");
    EXPECT_TRUE(ann.room.lines().at(0).own);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000)); // the window closed
}

TEST_F(WhisperTest, EmptyTextSendsNothingAndTheWindowStays)
{
    Room dan("Dan", "127.185.2.2");
    ASSERT_TRUE(dan.room.startListening());
    QPointer<WhisperWindow> w = new WhisperWindow(
        {"127.185.2.2", "Dan", "Ann", ""}, {QHostAddress("127.185.2.1"), "127.185.2.1"}, skin_);
    w->show();
    QTest::keyClick(w->typingPane(), Qt::Key_Return);
    EXPECT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->typingPane()->toPlainText().isEmpty());
    // A pasted line break reaches the fellow as a blank and a line feed.
    w->typingPane()->insertPlainText("a\nb");
    QTest::keyClick(w->typingPane(), Qt::Key_Return);
    // Exactly one line, and it is the pasted text, so the Return on the empty pane sent nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.room.lines().size() == 1; }, 5000));
    EXPECT_EQ(dan.room.lines().at(0).text, "<Whisper from: Ann> a \nb");
}

TEST_F(WhisperTest, TheTypingPaneHoldsAtMost200Characters)
{
    // No Return is pressed here, so the window does not close itself and can live on the stack.
    WhisperWindow w({"127.185.3.2", "Dan", "Ann", ""}, {}, skin_);
    w.typingPane()->insertPlainText(QString(250, u'q'));
    EXPECT_EQ(w.typingPane()->toPlainText().size(), 200);
}

TEST_F(WhisperTest, ACaretIsRefusedAsTypedOrPastedSoTheWhisperArrives)
{
    Room dan("Dan", "127.185.5.2");
    ASSERT_TRUE(dan.room.startListening());
    QPointer<WhisperWindow> w = new WhisperWindow(
        {"127.185.5.2", "Dan", "Ann", ""}, {QHostAddress("127.185.5.1"), "127.185.5.1"}, skin_);
    w->show();
    // The caret separates the fields of a whisper's command line. Typing goes in key by key, the
    // insertion below as one piece; both must lose their carets and keep the rest.
    QTest::keyClicks(w->typingPane(), "2^3");
    EXPECT_EQ(w->typingPane()->toPlainText(), "23");
    w->typingPane()->insertPlainText(" a^b^c");
    EXPECT_EQ(w->typingPane()->toPlainText(), "23 abc");
    QTest::keyClick(w->typingPane(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.room.lines().size() == 1; }, 5000));
    EXPECT_EQ(dan.room.lines().at(0).text, "<Whisper from: Ann> 23 abc");
}

TEST_F(WhisperTest, LineBreaksCountAsSentSoAPastedTextArrivesWhole)
{
    // The longest nickname leaves room for 200 characters as sent in a datagram that the
    // listener reads whole.
    const QString ann(31, u'A');
    Room dan("Dan", "127.185.6.2");
    ASSERT_TRUE(dan.room.startListening());
    QPointer<WhisperWindow> w = new WhisperWindow({"127.185.6.2", "Dan", ann, ""},
                                                  {QHostAddress("127.185.6.1"), {}}, skin_);
    w->show();
    // Each line feed counts as two characters because it is sent as a blank and a line feed: of
    // 150 only 100 fit into the limit of 200.
    w->typingPane()->insertPlainText(QString(150, u'\n'));
    const QString kept = w->typingPane()->toPlainText();
    EXPECT_EQ(kept, QString(100, u'\n'));
    QTest::keyClick(w->typingPane(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dan.room.lines().size() == 1; }, 5000));
    // whisperText() turns the 100 kept line feeds into 200 characters, below its cut at 254, so
    // nothing may be missing on arrival.
    EXPECT_EQ(dan.room.lines().at(0).text, "<Whisper from: " + ann + "> " + whisperText(kept));
}

TEST(WhisperProgram, ClosedByTheMainClientWithoutSending)
{
    tvtest::TestRoot root;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(TV_WHISPER_PROGRAM), {"127.185.4.2^Dan^Ann^^"});
    // The window must exist before it can be sent a close message, hence the wait.
    ASSERT_TRUE(tv::winbus::waitForWindow("MainWhisper32WClass", 10000));
    ASSERT_TRUE(tv::winbus::postClose("MainWhisper32WClass"));
    // The exit code means something only once the process has ended.
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
