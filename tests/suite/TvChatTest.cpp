// Tv_Chat calling a main client's chat server on real loopback sockets: in this process to
// type on both sides, and as a program of its own for the end-to-end call.
#include "TvChat.h"
#include "ChatServer.h"
#include "ChatWindow.h"
#include "LayoutCheck.h"
#include "Screenshots.h"
#include "TestRoot.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

using namespace tv::chat;

// One command line and the call it must parse to; the note is only a label for test output.
struct CallRow {
    const char* note;
    const char* line;
    ChatCall call;
};
// Lets a failing row show its note instead of its raw bytes.
void PrintTo(const CallRow& r, std::ostream* os)
{
    *os << r.note;
}

class CommandLine : public ::testing::TestWithParam<CallRow>
{
};

TEST_P(CommandLine, FieldsAndDefaults)
{
    const ChatCall c = parseChatCommandLine(QString::fromLatin1(GetParam().line));
    const ChatCall& e = GetParam().call;
    // The fields are compared one at a time so that a failure tells which of them is wrong.
    EXPECT_EQ(c.peerIp, e.peerIp);
    EXPECT_EQ(c.nickname, e.nickname);
    EXPECT_EQ(c.number, e.number);
    EXPECT_EQ(c.peerNickname, e.peerNickname);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLine,
    ::testing::Values(
        CallRow{"empty: the defaults", "", {"127.0.0.1", "Test", "-1", "Zoth Test"}},
        CallRow{"all four", "10.0.0.2^Ann^11^Dan^", {"10.0.0.2", "Ann", "11", "Dan"}},
        CallRow{"last caret missing", "10.0.0.2^Ann^11^Dan", {"10.0.0.2", "Ann", "11", "Dan"}},
        CallRow{"empty address calls 127.0.0.1", "^Ann^11^Dan^", {"127.0.0.1", "Ann", "11", "Dan"}},
        CallRow{"only the address", "10.0.0.2", {"10.0.0.2", "", "", ""}}));

// Gives each test a skin and a test root. The tests use loopback addresses of their own, so a
// connection left over from one cannot reach the listener of another.
class TvChatTest : public ::testing::Test
{
protected:
    tv::Skin skin_ = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
    tvtest::TestRoot root_;
};

TEST_F(TvChatTest, CallTypeBothWaysAndHangUpFromTheCaller)
{
    ChatServer server({"Ann", "11", QHostAddress("127.180.1.1")}, skin_);
    // The server has to listen before the caller starts, or the call ends as unavailable.
    ASSERT_TRUE(server.enableChats(true));
    TvChat chat({"127.180.1.1", "Dan", "12", "Ann"}, skin_, QHostAddress("127.180.1.2"));
    QStringList launched;
    // Stands in for starting other programs: it notes the program and its command line and reports
    // success, so nothing is run.
    chat.setLauncher([&](const QString& p, const QString& c) {
        launched << p + u' ' + c;
        return true;
    });
    QSignalSpy finished(&chat, &TvChat::finished);
    chat.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat.chatWindow()->windowTitle() == " Chatting with: Ann"; }, 5000));
    EXPECT_TRUE(chat.chatWindow()->isVisible());
    EXPECT_EQ(chat.chatWindow()->objectName(), "Main32WClassChat");
    // Both ends live in this process, and the waits run the event loop that moves them along.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.chatCount() == 1; }, 5000));
    ChatWindow* at = server.windows().at(0);
    // The caller's name arrives after the connection itself, so the new window exists for a moment
    // before it has this title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return at->windowTitle() == " Chatting with: Dan"; }, 5000));

    // The caller types: the called side shows it with backspace and carriage return.
    TypingPane* pane = chat.chatWindow()->typingPane();
    // The called side ends with "hi", a line break and "yo": the backspace removes the x, Return
    // becomes the break, and the ring adds no text.
    QTest::keyClicks(pane, "hix");
    QTest::keyClick(pane, Qt::Key_Backspace);
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_R, Qt::ControlModifier); // a ring: nothing shown
    QTest::keyClicks(pane, "yo");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return at->receivedPane()->toPlainText() == "hi\nyo"; }, 5000));

    // The called side types back.
    QTest::keyClicks(at->typingPane(), "hey");
    ChatWindow* mine = chat.chatWindow();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return mine->receivedPane()->toPlainText() == "hey"; }, 5000));

    EXPECT_TRUE(mine->handleCommand(CmdClientViewId));
    // The command line pairs the address that was called with the caller's own nickname and
    // number.
    EXPECT_EQ(launched, QStringList{"Tv_Id 127.180.1.1^Dan^12#"});

    const QString png = QDir::temp().filePath("tovera-tv-chat.png");
    EXPECT_TRUE(mine->grab().save(png));
    std::cout << "Tv_Chat window: " << png.toStdString() << "\n";

    mine->close();
    // The signal may already have come during close(). Waiting without looking at the count first
    // would then wait for a second one and fail.
    EXPECT_TRUE(finished.count() == 1 || finished.wait(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.chatCount() == 0; }, 5000));
}

TEST_F(TvChatTest, ClosingTheCalledWindowEndsTheCall)
{
    ChatServer server({"Ann", "11", QHostAddress("127.180.2.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    TvChat chat({"127.180.2.1", "Dan", "12", "Ann"}, skin_, QHostAddress("127.180.2.2"));
    QSignalSpy finished(&chat, &TvChat::finished);
    chat.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.chatCount() == 1; }, 5000));
    // Closed once the caller's name has been read: a socket closed with bytes unread ends
    // with a reset, which the caller rightly takes for a receive error.
    ChatWindow* called = server.windows().at(0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return called->windowTitle() == " Chatting with: Dan"; }, 5000));
    called->close();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(5000));
    // By now the window may be deleted or merely hidden; both count as closed.
    EXPECT_TRUE(chat.chatWindow() == nullptr || !chat.chatWindow()->isVisible());
}

TEST_F(TvChatTest, NobodyListeningShowsUnavailableInsteadOfTheChatWindow)
{
    TvChat chat({"127.180.3.1", "Dan", "12", "Ann"}, skin_, QHostAddress("127.180.3.2"));
    QSignalSpy finished(&chat, &TvChat::finished);
    chat.start();
    // Longer than the ten seconds a call may take, so the test holds even if only the limit ends
    // the call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.unavailableWindow() != nullptr; }, 12000));
    UnavailableWindow* u = chat.unavailableWindow();
    EXPECT_EQ(u->windowTitle(), " Unavailable");
    EXPECT_FALSE(chat.chatWindow()->isVisible());
    const QString png = QDir::temp().filePath("tovera-tv-chat-unavailable.png");
    EXPECT_TRUE(u->grab().save(png));
    std::cout << "Unavailable window: " << png.toStdString() << "\n";
    // The button's object name is its command number, and findChild() looks it up by that name.
    u->findChild<QAbstractButton*>("307")->click();
    EXPECT_TRUE(finished.count() == 1 || finished.wait(5000));
}

TEST_F(TvChatTest, SomethingThatIsNotAnAddressShowsUnavailable)
{
    // The last argument is the time limit in milliseconds, kept short because no connection can
    // come of this text.
    TvChat chat({"not an address", "Dan", "12", "Ann"}, skin_, QHostAddress::Any, kChatPort, 50);
    chat.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.unavailableWindow() != nullptr; }, 5000));
    EXPECT_FALSE(chat.chatWindow()->isVisible());
}

// A listener that never accepts and whose accept queue is full: the system drops further
// connection requests, so a connect there neither succeeds nor fails, it only waits.
class SilentListener
{
public:
    // Errors are not reported from here: on any of them the constructor returns early with full_
    // still false. Tests must therefore check full() before they rely on the silence.
    SilentListener(const char* ip, quint16 port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, ip, &a.sin_addr);
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // A backlog of 0 asks for the shortest queue, so that a few connections are enough to fill
        // it.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 0) != 0)
            return;
        // Fill the queue: the connections it still takes complete at once, the first one it
        // drops stays pending.
        for (int i = 0; i < 8 && !full_; ++i) {
            // Non-blocking, because a connect to a full queue would otherwise hold up the test
            // itself.
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // Stored before the connect, so the destructor closes it however the attempt ends. It
            // also has to stay open meanwhile to keep its place in the queue.
            fillers_.push_back(c);
            if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                continue;
            // A connection under way is the expected answer; any other error means that the queue
            // cannot be filled.
            if (errno != EINPROGRESS)
                return;
            pollfd p{c, POLLOUT, 0};
            // A connection that is taken becomes writable and poll() returns 1. A return of 0
            // after 300 ms means that the request was dropped. If the queue takes one, the first
            // pass completes, the second times out and the loop ends with two fillers.
            full_ = ::poll(&p, 1, 300) == 0;
        }
    }
    ~SilentListener()
    {
        for (const int c : fillers_)
            ::close(c);
        if (fd_ >= 0)
            ::close(fd_);
    }
    // True only if one connection was seen to stay pending.
    bool full() const { return full_; }

private:
    int fd_ = -1;
    bool full_ = false;
    std::vector<int> fillers_;
};

TEST_F(TvChatTest, AnAddressThatNeverAnswersGivesUpWithinTheLimit)
{
    SilentListener silent("127.180.6.1", 1361);
    ASSERT_TRUE(silent.full()) << "the listener's queue did not fill";
    // A limit of 400 ms stands for the ten seconds.
    constexpr int limitMs = 400;
    TvChat chat({"127.180.6.1", "Dan", "12", "Ann"}, skin_, QHostAddress("127.180.6.2"), 1361,
                limitMs);
    QElapsedTimer clock;
    // Started before the call, so the time measured covers the whole limit.
    clock.start();
    chat.start();
    // While it waits the call shows under its own title.
    QTest::qWait(limitMs / 4);
    EXPECT_EQ(chat.unavailableWindow(), nullptr);
    EXPECT_TRUE(chat.chatWindow()->isVisible());
    EXPECT_EQ(chat.chatWindow()->windowTitle(), "   My Chat- calling");
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.unavailableWindow() != nullptr; }, 10000));
    // Nothing refused the call: only the limit ended it, so it cannot have come much sooner
    // (a coarse timer may fire up to a twentieth early).
    EXPECT_GE(clock.elapsed(), limitMs * 9 / 10);
    EXPECT_EQ(chat.unavailableWindow()->windowTitle(), " Unavailable");
    EXPECT_FALSE(chat.chatWindow()->isVisible());
}

TEST_F(TvChatTest, PictureOfTheCallingWindow)
{
    // A fellow that never answers keeps the window calling while its picture is taken.
    SilentListener silent("127.180.6.3", 1361);
    ASSERT_TRUE(silent.full()) << "the listener's queue did not fill";
    TvChat chat({"127.180.6.3", "Dan", "12", "Ann"}, skin_, QHostAddress("127.180.6.4"), 1361,
                10000);
    chat.start();
    ChatWindow* w = chat.chatWindow();
    // Checked at once, because the window appears with the call and not only when someone answers.
    ASSERT_TRUE(w->isVisible());
    EXPECT_TRUE(tvtest::saveScreenshots(w, QStringLiteral("tv-chat-calling")));
    EXPECT_EQ(w->windowTitle(), "   My Chat- calling");
    EXPECT_EQ(tvtest::layoutProblems(w), QStringList{});
}

// Icons cannot be compared by content, so both are drawn at the same size and converted to one
// pixel format, after which comparing the images compares their pixels.
QImage iconPicture(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(TvChatTest, CallingShowsItsOwnTitleThenTheFellowsNameWithTheChatIcon)
{
    ChatServer server({"Ann", "11", QHostAddress("127.180.8.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    TvChat chat({"127.180.8.1", "Dan", "12", "Ann"}, skin_, QHostAddress("127.180.8.2"));
    chat.start();
    // The connection is made without blocking: until it is, the window is calling.
    ChatWindow* w = chat.chatWindow();
    EXPECT_TRUE(w->isVisible());
    // The event loop has not run since start(), so the server in this process cannot have answered
    // yet and the title is certain to be the calling one.
    EXPECT_EQ(w->windowTitle(), "   My Chat- calling");
    EXPECT_FALSE(w->typingPane()->isEnabled()) << "nothing typed before the call is lost";
    const QImage chatIcon = iconPicture(QIcon(QStringLiteral(":/icons/MYchat.png")));
    // A missing picture gives a null image, and two null images are equal, so the comparison below
    // would pass without an icon.
    ASSERT_FALSE(chatIcon.isNull());
    EXPECT_EQ(iconPicture(w->windowIcon()), chatIcon);

    ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == " Chatting with: Ann"; }, 5000));
    // The pane opens for typing only once there is somebody to receive the text.
    EXPECT_TRUE(w->typingPane()->isEnabled());
    EXPECT_EQ(iconPicture(w->windowIcon()), chatIcon);
}

TEST_F(TvChatTest, TheUnavailableWindowCarriesTheChatIcon)
{
    // The short way to this window: text that is no address needs no listener, and the limit is 50
    // ms.
    TvChat chat({"not an address", "Dan", "12", "Ann"}, skin_, QHostAddress::Any, kChatPort, 50);
    chat.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat.unavailableWindow() != nullptr; }, 5000));
    EXPECT_EQ(iconPicture(chat.unavailableWindow()->windowIcon()),
              iconPicture(QIcon(QStringLiteral(":/icons/MYchat.png"))));
}

// A scripted fellow: takes the call, sends one character, then ends the connection either in
// order or with a reset.
struct EndingRow {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool reset;
};

// Takes the skin and test root from TvChatTest and adds only the parameter interface.
// TestWithParam would bring in ::testing::Test a second time.
class CallEnding : public TvChatTest, public ::testing::WithParamInterface<EndingRow>
{
};

TEST_P(CallEnding, AResetIsAReceiveErrorAHangUpClosesTheWindow)
{
    QTcpServer fellow;
    // Port 0 lets the system choose a free port, which the caller is then given through
    // serverPort().
    ASSERT_TRUE(fellow.listen(QHostAddress("127.180.7.1"), 0));
    TvChat chat({"127.180.7.1", "Dan", "12", "Ann"}, skin_, QHostAddress("127.180.7.2"),
                fellow.serverPort());
    QSignalSpy finished(&chat, &TvChat::finished);
    chat.start();
    ASSERT_TRUE(fellow.waitForNewConnection(5000));
    // The server object is the socket's parent. peer is declared after fellow and so is deleted
    // first, which takes it off the parent's list and avoids a second delete.
    std::unique_ptr<QTcpSocket> peer(fellow.nextPendingConnection());
    QByteArray name;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The name may arrive in pieces and is collected until complete. Each character is
            // followed by a caret, so "Dan" travels as "D^a^n^".
            name += peer->readAll();
            return name == "D^a^n^";
        },
        5000));
    // The length is given because the character is sent with a zero byte after it, and a plain
    // string would stop before that byte.
    peer->write(QByteArray("h\0", 2));
    ASSERT_TRUE(peer->waitForBytesWritten(5000));
    ChatWindow* w = chat.chatWindow();
    // The character must be on the screen before the connection ends, since a reset can throw away
    // data that has arrived but not been read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == "h"; }, 5000));

    if (GetParam().reset) {
        const linger now{1, 0}; // closing sends a reset instead of the orderly end
        // Has to happen while the descriptor is still open, because abort() closes it.
        ASSERT_EQ(
            ::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now),
            0);
        peer->abort();
        ASSERT_TRUE(QTest::qWaitFor([&] { return chat.receiveErrorBox() != nullptr; }, 5000));
        auto* box = qobject_cast<QMessageBox*>(chat.receiveErrorBox());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Windows Sockets Error");
        EXPECT_EQ(box->text(), "Receive Error");
        EXPECT_TRUE(box->isVisible());
        // What was said stays on the screen; the user ends it.
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->receivedPane()->toPlainText(), "h");
        EXPECT_FALSE(w->typingPane()->isEnabled());
        // After an error the call counts as finished only when the user closes the window, not
        // when the box appears.
        EXPECT_EQ(finished.count(), 0);
        w->close();
        EXPECT_TRUE(finished.count() == 1 || finished.wait(5000));
    } else {
        // Without the linger option this is the orderly end, which must close the caller's window
        // without the error box.
        peer->disconnectFromHost();
        EXPECT_TRUE(finished.count() == 1 || finished.wait(5000)) << "the window closes";
        EXPECT_EQ(chat.receiveErrorBox(), nullptr) << "a hang-up is no error";
    }
}

INSTANTIATE_TEST_SUITE_P(Fellow, CallEnding,
                         ::testing::Values(EndingRow{"Reset", true}, EndingRow{"HangUp", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tv_Chat as a program, calling this process's chat server.
class TvChatProgram : public ::testing::Test
{
protected:
    // The command line carries the called address and the names but no address for the calling
    // side, so that one goes into the saved settings before the program starts.
    void SetUp() override
    {
        tv::ServiceSettings s;
        s.bindAddress = "127.180.4.2";
        ASSERT_TRUE(s.save());
        program_.setProgram(QStringLiteral(TV_CHAT_PROGRAM));
        program_.setArguments({"127.180.4.1^Dan^12^Ann^"});
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // A failed assertion leaves the test early but still comes through here, so a program that was
    // not ended is killed and waited for and does not outlive its test.
    void TearDown() override
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }
    // Blocks without running this process's event loop, so what the server here does about the
    // ended call shows only in a later wait that runs the loop.
    bool waitExit() { return program_.waitForFinished(10000); }

    tvtest::TestRoot root_;
    tv::Skin skin_;
    QProcess program_;
};

TEST_F(TvChatProgram, CallerNameReachesTheTitleAndClosingHereEndsTheProgram)
{
    ChatServer server({"Ann", "11", QHostAddress("127.180.4.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    program_.start();
    // The longer limit covers the start of a whole process, not just the connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.chatCount() == 1; }, 10000));
    ChatWindow* w = server.windows().at(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == " Chatting with: Dan"; }, 5000));
    EXPECT_TRUE(tv::winbus::waitForWindow("Main32WClassChat", 5000));
    EXPECT_TRUE(tv::winbus::postCommand("Main32WClassChat", 304)); // pinned: stays
    // Closing the called side hangs up, and the program must then end by itself with exit code 0.
    w->close();
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(program_.exitCode(), 0);
}

TEST_F(TvChatProgram, ClosingTheProgramsWindowClosesTheCalledWindow)
{
    ChatServer server({"Ann", "11", QHostAddress("127.180.5.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    // Replaces the arguments from SetUp, because this test's server listens on another address.
    program_.setArguments({"127.180.5.1^Dan^12^Ann^"});
    program_.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.chatCount() == 1; }, 10000));
    // A QPointer, so that the last check can see the window being deleted and not only closed.
    QPointer<ChatWindow> w = server.windows().at(0);
    ASSERT_TRUE(tv::winbus::waitForWindow("Main32WClassChat", 5000));
    ASSERT_TRUE(tv::winbus::postClose("Main32WClassChat"));
    ASSERT_TRUE(waitExit());
    // The server must have dropped the call and deleted its window. Both need the event loop,
    // which has not run during waitExit().
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.chatCount() == 0 && w.isNull(); }, 5000));
}

} // namespace
