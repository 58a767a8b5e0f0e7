// The incoming chat server against callers on real loopback sockets.
#include "ChatServer.h"
#include "ChatWindow.h"
#include "RefusalCheck.h"
#include "TestRoot.h"
#include "tv/RefusedChars.h"
#include "tv/Skin.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using namespace tv::chat;

// A remote caller as a plain socket, with what it receives gathered in got. The tests give each
// server its own loopback address because callers dial the same kChatPort.
class Caller
{
public:
    Caller(const QString& from, const QString& to)
    {
        // Port 0 lets the system choose the port; the bound address is what the server sees as the
        // caller's, and the view-id test expects to find it in the launched command.
        socket.bind(QHostAddress(from), 0);
        socket.connectToHost(QHostAddress(to), kChatPort);
    }
    // Blocks without running the event loop. The system completes the connection while the server
    // listens, so true does not yet mean that a chat exists; waitChats() tells that.
    bool connected() { return socket.waitForConnected(5000); }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Runs the event loop for up to five seconds while got grows. Bytes beyond n are kept too, so
    // a comparison of got also catches extra ones that came along.
    bool waitBytes(int n)
    {
        return QTest::qWaitFor(
            [&] {
                got += socket.readAll();
                return got.size() >= n;
            },
            5000);
    }
    // A Caller starts connecting in its constructor, so the unconnected state means that the
    // connection ended or failed, not that it has yet to begin.
    bool waitClosed()
    {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                               5000);
    }
    QTcpSocket socket;
    QByteArray got;
};

class ChatServerTest : public ::testing::Test
{
protected:
    bool waitChats(ChatServer& s, int n)
    {
        return QTest::qWaitFor([&] { return s.chatCount() == n; }, 5000);
    }
    tv::Skin skin_ = tv::Skin::loadFrom(tvtest::installedRoot() + "/Tv_Skin.rcc");
};

TEST_F(ChatServerTest, CallersNameReachesTheTitleAndCharactersThePane)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.1.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.1.2", "127.170.1.1");
    ASSERT_TRUE(dan.connected());
    dan.send(namePairs("Dan") + characterPair('H'));
    ASSERT_TRUE(waitChats(server, 1));
    ChatWindow* w = server.windows().at(0);
    // The name pairs travel ahead of H in the same stream, so once H shows, the title can be
    // checked without another wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == "H"; }, 5000));
    EXPECT_EQ(w->windowTitle(), " Chatting with: Dan");
    EXPECT_EQ(w->objectName(), "MyChatServerClass");
    EXPECT_TRUE(w->isVisible());

    // Backspace, carriage return and characters typed by the caller, in one segment.
    dan.send(characterPair('i') + characterPair(8) + characterPair('e') + characterPair(13) +
             characterPair('y') + characterPair(18));
    // From "H": i is added and taken back by 8, then e, a line break and y follow; 18 adds no
    // text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == "He\ny"; }, 5000));
    EXPECT_EQ(w->receivedModel().text(), "He\r\ny");
}

TEST_F(ChatServerTest, TypingInTheWindowSendsCharacterPairsToTheCaller)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.2.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.2.2", "127.170.2.1");
    ASSERT_TRUE(dan.connected());
    ASSERT_TRUE(waitChats(server, 1));
    ChatWindow* w = server.windows().at(0);
    QTest::keyClicks(w->typingPane(), "ok");
    QTest::keyClick(w->typingPane(), Qt::Key_Backspace);
    QTest::keyClick(w->typingPane(), Qt::Key_Return);
    QTest::keyClick(w->typingPane(), Qt::Key_R, Qt::ControlModifier);
    // Five keys at two bytes each: o, k, backspace, return and Ctrl+R.
    ASSERT_TRUE(dan.waitBytes(10));
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. Ctrl+R is expected as byte 18, the ring.
    EXPECT_EQ(dan.got, QByteArray("o\0k\0\b\0\r\0\x12\0", 10));
    EXPECT_EQ(w->typingPane()->toPlainText(), "o\n");

    // Render it for a look.
    dan.send(namePairs("Dan") + characterPair('H') + characterPair('i') + characterPair(13) +
             characterPair('<') + characterPair('b') + characterPair('>'));
    // The tags must come back as typed; a pane that took them for markup would lose them from its
    // plain text.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == "Hi\n<b>"; }, 5000));
    const QString png = QDir::temp().filePath("tovera-chat-server-window.png");
    EXPECT_TRUE(w->grab().save(png));
    std::cout << "chat window: " << png.toStdString() << "\n";
}

TEST_F(ChatServerTest, WhatAnInputMethodCommitsIsSentLikeTypedCharacters)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.11.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.11.2", "127.170.11.1");
    ASSERT_TRUE(dan.connected());
    ASSERT_TRUE(waitChats(server, 1));
    TypingPane* pane = server.windows().at(0)->typingPane();
    // A dead key: first the composing text (nothing is typed yet), then the commit.
    QInputMethodEvent composing(QStringLiteral("e"), {});
    // Had the composing e been sent, it would stand first in the bytes compared below.
    QCoreApplication::sendEvent(pane, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QString(QChar(0xe9)));
    QCoreApplication::sendEvent(pane, &commit);
    QTest::keyClicks(pane, "!");
    ASSERT_TRUE(dan.waitBytes(4));
    // U+00E9 goes out as its single Latin-1 byte and a zero, the same pair form as the typed "!".
    EXPECT_EQ(dan.got, QByteArray("\xe9\0!\0", 4));
    EXPECT_EQ(pane->toPlainText(), QString(QChar(0xe9)) + u'!');
}

TEST_F(ChatServerTest, TheCodePageHoldsTheEuroBothWaysAndTheRestIsRefusedUnsent)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.13.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.13.2", "127.170.13.1");
    ASSERT_TRUE(dan.connected());
    ASSERT_TRUE(waitChats(server, 1));
    ChatWindow* w = server.windows().at(0);
    tvtest::bring(w->typingPane(), QStringLiteral("€Ł"), tvtest::Arrival::Typed);
    EXPECT_EQ(tvtest::refusalShown(w->typingPane()), tv::illegalCharsText(QStringLiteral("Ł")));
    tvtest::bring(w->typingPane(), QStringLiteral("üŁ"), tvtest::Arrival::Committed);
    EXPECT_EQ(tvtest::refusalShown(w->typingPane()), tv::illegalCharsText(QStringLiteral("Ł")));
    ASSERT_TRUE(dan.waitBytes(4));
    EXPECT_EQ(dan.got, QByteArray("\x80\0\xfc\0", 4));
    EXPECT_EQ(w->typingPane()->toPlainText(), QStringLiteral("€ü"));
    // A peer's 0x80 is shown as the euro.
    dan.send(namePairs("Dan") + characterPair('5') + characterPair('\x80'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == u"5€"; }, 5000))
        << w->receivedPane()->toPlainText().toStdString();
}

TEST_F(ChatServerTest, CallersPastTheCapAreHungUpOnAndAFreedPlaceIsTakenAgain)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.12.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    // Holds the callers for the whole test: destroying one closes its socket and would free a
    // place.
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < ChatServer::kMaxChats; ++i) {
        callers.push_back(std::make_unique<Caller>("127.170.12.2", "127.170.12.1"));
        ASSERT_TRUE(callers.back()->connected()) << "caller " << i;
        // Each caller is taken before the next one dials, so the count climbs by one and the cap
        // is met exactly at the end of the loop.
        ASSERT_TRUE(waitChats(server, i + 1));
    }
    // Up to the 40th: each is hung up on as soon as it is taken.
    for (int i = ChatServer::kMaxChats; i < 40; ++i) {
        callers.push_back(std::make_unique<Caller>("127.170.12.2", "127.170.12.1"));
        EXPECT_TRUE(callers.back()->waitClosed()) << "caller " << i;
    }
    EXPECT_EQ(server.chatCount(), ChatServer::kMaxChats);
    EXPECT_EQ(callers[0]->socket.state(), QAbstractSocket::ConnectedState);

    server.windows().at(0)->close();
    ASSERT_TRUE(waitChats(server, ChatServer::kMaxChats - 1));
    Caller late("127.170.12.3", "127.170.12.1");
    ASSERT_TRUE(late.connected());
    ASSERT_TRUE(waitChats(server, ChatServer::kMaxChats));
    late.send(namePairs("Late"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return server.windows().last()->windowTitle() == " Chatting with: Late"; }, 5000));
}

TEST_F(ChatServerTest, TwoCallersGetTwoWindowsWithTheirOwnNames)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.3.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.3.2", "127.170.3.1"), eve("127.170.3.3", "127.170.3.1");
    ASSERT_TRUE(dan.connected());
    ASSERT_TRUE(eve.connected());
    dan.send(namePairs("Dan"));
    eve.send(namePairs("Eve"));
    ASSERT_TRUE(waitChats(server, 2));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QStringList titles;
            for (ChatWindow* w : server.windows())
                titles << w->windowTitle();
            // Sorted so that the test does not depend on which caller's window comes first.
            titles.sort();
            return titles == QStringList{" Chatting with: Dan", " Chatting with: Eve"};
        },
        5000));
}

TEST_F(ChatServerTest, ClosingEitherSideClosesTheOther)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.4.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.4.2", "127.170.4.1"), eve("127.170.4.3", "127.170.4.1");
    ASSERT_TRUE(dan.connected());
    ASSERT_TRUE(eve.connected());
    ASSERT_TRUE(waitChats(server, 2));
    // A QPointer turns null when its object is destroyed, so the check below proves that the
    // window is deleted and not just hidden. The test counts on Dan, who connected first, having
    // the first window.
    QPointer<ChatWindow> first = server.windows().at(0);
    QPointer<ChatWindow> second = server.windows().at(1);

    // The caller hangs up: the window closes by itself.
    dan.socket.disconnectFromHost();
    ASSERT_TRUE(waitChats(server, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));

    // The user closes the window: the caller sees the connection end.
    second->close();
    EXPECT_TRUE(eve.waitClosed());
    EXPECT_EQ(server.chatCount(), 0);
}

TEST_F(ChatServerTest, ChatsOffRefusesNewCallersWhileOpenChatsGoOn)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.5.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.5.2", "127.170.5.1");
    ASSERT_TRUE(dan.connected());
    ASSERT_TRUE(waitChats(server, 1));
    // The answer is the state after the call, so false is the expected result of switching off.
    EXPECT_FALSE(server.enableChats(false));
    EXPECT_FALSE(server.chatsEnabled());

    Caller eve("127.170.5.3", "127.170.5.1");
    // Nothing listens any more, so the connection itself must fail, unlike past the cap, where a
    // caller is taken and then hung up on.
    EXPECT_FALSE(eve.connected());
    dan.send(characterPair('x'));
    ChatWindow* w = server.windows().at(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == "x"; }, 5000));
    EXPECT_EQ(server.chatCount(), 1);
    // The same address must be free to listen on again while Dan's chat is still open.
    EXPECT_TRUE(server.enableChats(true));
}

TEST_F(ChatServerTest, ASecondServerOnTheSameAddressIsOff)
{
    ChatServer a({"Ann", "11", QHostAddress("127.170.6.1")}, skin_);
    ChatServer b({"Bob", "12", QHostAddress("127.170.6.1")}, skin_);
    ASSERT_TRUE(a.enableChats(true));
    EXPECT_FALSE(b.enableChats(true));
}

TEST_F(ChatServerTest, CommandsPinTopMostClearAndViewId)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.7.1")}, skin_);
    QStringList launched;
    // Takes the place of starting a program: it records the program and its command line and
    // reports success.
    server.setLauncher([&](const QString& p, const QString& c) {
        launched << p + u' ' + c;
        return true;
    });
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.7.2", "127.170.7.1");
    ASSERT_TRUE(dan.connected());
    dan.send(characterPair('x'));
    ASSERT_TRUE(waitChats(server, 1));
    ChatWindow* w = server.windows().at(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == "x"; }, 5000));

    EXPECT_TRUE(w->handleCommand(CmdViewId));
    // The caller's address, then the name and number the server was created with.
    EXPECT_EQ(launched, QStringList{"Tv_Id 127.170.7.2^Ann^11#"});

    // A new window starts pinned, and minimiseChats() passes over pinned ones; CmdPin flips the
    // state.
    EXPECT_TRUE(w->pinned());
    server.minimiseChats(); // pinned: stays
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(w->handleCommand(CmdPin));
    EXPECT_FALSE(w->pinned());
    server.minimiseChats();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->isMinimized(); }, 2000));
    server.restoreChats();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isMinimized(); }, 2000));

    EXPECT_TRUE(w->topMost());
    EXPECT_TRUE(w->handleCommand(CmdTopMost));
    EXPECT_FALSE(w->topMost());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    // Qt hides a window whose flags change, so it has to be shown again afterwards.
    EXPECT_TRUE(w->isVisible());

    QTest::keyClicks(w->typingPane(), "abc");
    EXPECT_TRUE(w->handleCommand(CmdClearText));
    EXPECT_TRUE(w->typingPane()->toPlainText().isEmpty());
    EXPECT_TRUE(w->receivedPane()->toPlainText().isEmpty());
    // The model must be emptied together with the widget, or later trim and delete counts would no
    // longer fit what is shown.
    EXPECT_EQ(w->receivedModel().length(), 0);
    EXPECT_FALSE(w->handleCommand(207));
}

TEST_F(ChatServerTest, CloseAllChatsEndsEveryChatAndTheListener)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.8.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.8.2", "127.170.8.1"), eve("127.170.8.3", "127.170.8.1");
    ASSERT_TRUE(dan.connected());
    ASSERT_TRUE(eve.connected());
    ASSERT_TRUE(waitChats(server, 2));
    server.closeAllChats();
    // The count and the listener are checked at once, without a wait; the callers learn of it
    // through their sockets, which takes a turn of the event loop.
    EXPECT_EQ(server.chatCount(), 0);
    EXPECT_FALSE(server.chatsEnabled());
    EXPECT_TRUE(dan.waitClosed());
    EXPECT_TRUE(eve.waitClosed());
}

TEST_F(ChatServerTest, AFloodOfNamePairsKeepsTheTitleToANicknamesLength)
{
    ChatServer server({"Ann", "11", QHostAddress("127.170.9.1")}, skin_);
    ASSERT_TRUE(server.enableChats(true));
    Caller dan("127.170.9.2", "127.170.9.1");
    ASSERT_TRUE(dan.connected());
    dan.send(namePairs(QString(500, u'N')) + characterPair('k'));
    ASSERT_TRUE(waitChats(server, 1));
    ChatWindow* w = server.windows().at(0);
    // k follows 500 name pairs, 1000 bytes, so when it shows the whole flood has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->receivedPane()->toPlainText() == "k"; }, 5000));
    EXPECT_EQ(w->windowTitle(), " Chatting with: " + QString(31, u'N'));
}

} // namespace
