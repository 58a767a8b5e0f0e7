// Two simulated users, each with a chat room on a loopback address of its own, talking
// through real UDP sockets on the fixed peer ports.
#include "ChatRoom.h"
#include "TestRoot.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#ifdef TV_WINBUS_PEER
#include "WinbusPeer.h"
#endif

namespace
{

using tv::client::MemberList;
using tv::client::MemberRecord;
using namespace tv::peer;

struct Launched {
    QString program, commandLine;
};

// One simulated user: a real chat room whose program starts and browser calls are recorded instead
// of carried out. Tests read the records in launched and shown.
class User
{
public:
    // One address serves both as the text that marks own lines and as the address to bind, so a
    // line this user sends comes back to it as own.
    User(const QString& nickname, const QString& number, const QString& ip)
        : room(ChatRoomSelf{nickname, number, ip, QHostAddress(ip)}, &members), nick_(nickname)
    {
        room.setLauncher([this](const QString& p, const QString& c) {
            launched.push_back({p, c});
            return true;
        });
        room.setShowSite([this](const QString& a) { shown << a; });
    }
    // Adds to the members already there, so a test can put special entries in first. The last
    // number restarts at 1 with each call.
    void list(std::initializer_list<const User*> users)
    {
        int n = 1;
        for (const User* u : users)
            members.upsert(MemberRecord{u->nick(), u->ip(), "1", "Town", n++});
    }
    QString nick() const { return nick_; }
    QString ip() const { return room.lines().localIp(); }
    // Polls while running the event loop, which the listeners need to read their sockets. True
    // means at least n lines, so a test that needs an exact count must check the size as well.
    bool waitLines(int n)
    {
        return QTest::qWaitFor([&] { return room.lines().size() >= n; }, 5000);
    }

    // Declared before the room, which keeps a pointer to it: members are destroyed in reverse
    // order, so the list outlives the room.
    MemberList members;
    ChatRoom room;
    std::vector<Launched> launched;
    QStringList shown;

private:
    QString nick_;
};

// Sends one raw datagram with a chosen source address, which the receiving room records as the
// sender's IP. A failed assertion here leaves only this helper; the calling test goes on.
void sendFrom(const QString& from, const QString& to, quint16 port, const QByteArray& datagram)
{
    QUdpSocket s;
    ASSERT_TRUE(s.bind(QHostAddress(from), 0));
    ASSERT_EQ(s.writeDatagram(datagram, QHostAddress(to), port), datagram.size());
}

TEST(ChatRoom, ALineTypedByOneAppearsAtBothOwnAtTheSenderOnly)
{
    User ann("Ann", "11", "127.160.1.1"), dan("Dan", "12", "127.160.1.2");
    ASSERT_TRUE(ann.room.startListening());
    ASSERT_TRUE(dan.room.startListening());
    // Only Ann gets a list, as receiving needs none. She is in it herself, and her own line
    // reaches her over the socket like anyone else's.
    ann.list({&ann, &dan});

    ASSERT_TRUE(ann.room.sendChatRoomLine("hello all"));
    ASSERT_TRUE(ann.waitLines(1));
    ASSERT_TRUE(dan.waitLines(1));
    EXPECT_EQ(ann.room.lines().at(0).text, "Ann> hello all");
    EXPECT_EQ(dan.room.lines().at(0).text, "Ann> hello all");
    EXPECT_EQ(dan.room.lines().at(0).senderIp, "127.160.1.1");
    EXPECT_TRUE(ann.room.lines().at(0).own);
    EXPECT_FALSE(dan.room.lines().at(0).own);
}

TEST(ChatRoom, NoMemberListedOrAnEmptyTextSendsNothing)
{
    User ann("Ann", "11", "127.160.2.1");
    ASSERT_TRUE(ann.room.startListening());
    // The list is still empty here; the next refusal has a member listed and fails on the text
    // alone.
    EXPECT_FALSE(ann.room.sendChatRoomLine("anyone?"));
    ann.list({&ann});
    EXPECT_FALSE(ann.room.sendChatRoomLine(""));
    // Only the marker line that follows arrives.
    ASSERT_TRUE(ann.room.sendChatRoomLine("marker"));
    ASSERT_TRUE(ann.waitLines(1));
    QTest::qWait(0);
    EXPECT_EQ(ann.room.lines().size(), 1);
    EXPECT_EQ(ann.room.lines().at(0).text, "Ann> marker");
}

TEST(ChatRoom, MembersWithoutAnIpAreSkippedTheOthersStillGetTheLine)
{
    User ann("Ann", "11", "127.160.3.1"), dan("Dan", "12", "127.160.3.2");
    ASSERT_TRUE(dan.room.startListening());
    ann.members.upsert(MemberRecord{"Ghost", "", "1", "Town", 7});
    // This entry has an IP text, so it is not skipped as empty, yet the text is no address. It
    // must not keep Dan, added after it, from getting the line.
    ann.members.upsert(MemberRecord{"Bad", "not an address", "1", "Town", 8});
    ann.list({&dan});
    ASSERT_TRUE(ann.room.sendChatRoomLine("hi"));
    ASSERT_TRUE(dan.waitLines(1));
    EXPECT_EQ(dan.room.lines().at(0).text, "Ann> hi");
}

TEST(ChatRoom, MalformedDatagramsAreDroppedWellFormedOnesKept)
{
    User ann("Ann", "11", "127.160.4.1");
    ASSERT_TRUE(ann.room.startListening());
    // Three broken forms come first: a caret inside the text, a missing ":M" and a text of 400
    // characters, where a line holds at most 254. The good line goes last, so its arrival ends the
    // wait.
    sendFrom("127.160.4.9", "127.160.4.1", kChatRoomPort, ":MDan> a^b^ \r\n");
    sendFrom("127.160.4.9", "127.160.4.1", kChatRoomPort, "Dan> hi^ \r\n");
    sendFrom("127.160.4.9", "127.160.4.1", kChatRoomPort, ":M" + QByteArray(400, 'x') + "^");
    sendFrom("127.160.4.9", "127.160.4.1", kChatRoomPort, ":MDan> hi^ \r\n");
    ASSERT_TRUE(ann.waitLines(1));
    QTest::qWait(50);
    ASSERT_EQ(ann.room.lines().size(), 1);
    EXPECT_EQ(ann.room.lines().at(0).text, "Dan> hi");
    EXPECT_FALSE(ann.room.lines().at(0).own);
}

// The datagram literal is split after \x80 because a hex escape would otherwise take in the 5 that
// follows. The second half sends non-ASCII text from room to room, so encoding and decoding must
// agree.
TEST(ChatRoom, LinesTravelInTheCodePage)
{
    User ann("Ann", "11", "127.160.4.21"), dan("Dan", "12", "127.160.4.22");
    ASSERT_TRUE(ann.room.startListening());
    ASSERT_TRUE(dan.room.startListening());
    // A peer's 0x80 is the euro.
    sendFrom("127.160.4.29", "127.160.4.21", kChatRoomPort,
             ":MBo> Tea set \x80"
             "5^ \r\n");
    ASSERT_TRUE(ann.waitLines(1));
    EXPECT_EQ(ann.room.lines().at(0).text, QStringLiteral("Bo> Tea set €5"));
    ann.list({&dan});
    ASSERT_TRUE(ann.room.sendChatRoomLine(QStringLiteral("é€ü")));
    ASSERT_TRUE(dan.waitLines(1));
    EXPECT_EQ(dan.room.lines().at(0).text, QStringLiteral("Ann> é€ü"));
}

TEST(ChatRoom, ASecondListenerOnTheSameAddressFails)
{
    // Both users share one address, so the second bind fails on the chat room port and again on
    // the site port.
    User a("Ann", "11", "127.160.5.1"), b("Bob", "12", "127.160.5.1");
    ASSERT_TRUE(a.room.startListening());
    EXPECT_FALSE(b.room.startListening());
    EXPECT_TRUE(a.room.enableSites(true));
    EXPECT_FALSE(b.room.enableSites(true));
}

TEST(ChatRoom, PopupCommandsStartTheToolsWithTheFellowsIpAndName)
{
    User ann("Ann", "11", "127.160.6.1");
    ASSERT_TRUE(ann.room.startListening());
    sendFrom("127.160.6.2", "127.160.6.1", kChatRoomPort, ":MDan> hi^ \r\n");
    ASSERT_TRUE(ann.waitLines(1));
    ASSERT_TRUE(ann.room.chooseLine(0));
    // 604 is left out because it goes through the voice call and not the launcher. One choice
    // serves all four commands, and launched keeps their order.
    for (int id : {601, 602, 603, 605})
        EXPECT_TRUE(ann.room.handleCommand(id));
    EXPECT_FALSE(ann.room.handleCommand(606));
    ASSERT_EQ(ann.launched.size(), 4u);
    EXPECT_EQ(ann.launched[0].program, "Tv_Id");
    EXPECT_EQ(ann.launched[0].commandLine, "127.160.6.2^Ann^11#");
    EXPECT_EQ(ann.launched[1].program, "Tv_Chat");
    EXPECT_EQ(ann.launched[1].commandLine, "127.160.6.2^Ann^11^Dan^");
    EXPECT_EQ(ann.launched[2].program, "Tv_MessagerS");
    EXPECT_EQ(ann.launched[2].commandLine, "127.160.6.2^Dan^Ann^Dan> hi^");
    EXPECT_EQ(ann.launched[3].program, "Tv_Siter");
    EXPECT_EQ(ann.launched[3].commandLine, "127.160.6.2");
}

TEST(ChatRoom, AWhisperCopyIsOwnAndCannotBeChosenAReceivedWhisperUsesTheName)
{
    User ann("Ann", "11", "127.160.7.1");
    // Lines are added directly, without sockets. This one carries the local IP, so it is own; the
    // next has another sender, and its name starts at the 16th character, right after "<Whisper
    // from: ", which gives "Dan".
    ann.room.addLine("<Whisper to: Dan> hello", "127.160.7.1");
    ann.room.addLine("<Whisper from: Dan> hello", "127.160.7.2");
    EXPECT_FALSE(ann.room.chooseLine(0));
    // The refused choice left no line chosen, so a valid command id fails too.
    EXPECT_FALSE(ann.room.handleCommand(602));
    ASSERT_TRUE(ann.room.chooseLine(1));
    std::vector<QString> voice;
    ann.room.setVoiceCall([&](const QString& ip, const QString& name, const QString& own) {
        voice = {ip, name, own};
    });
    EXPECT_TRUE(ann.room.handleCommand(604));
    EXPECT_EQ(voice, (std::vector<QString>{"127.160.7.2", "Dan", "Ann"}));
    EXPECT_TRUE(ann.room.handleCommand(602));
    // A count of one also shows that the voice call before it started no program.
    ASSERT_EQ(ann.launched.size(), 1u);
    EXPECT_EQ(ann.launched[0].commandLine, "127.160.7.2^Ann^11^Dan^");
}

TEST(ChatRoom, TheChosenLineFollowsItsRowWhenTheOldestGoes)
{
    User ann("Ann", "11", "127.160.8.1");
    // Fills all 31 rows with F0 to F30, so the next line pushes out F0. F5 then moves from row 5
    // to row 4, and the choice must move with it; a row left at 5 would name F6.
    for (int i = 0; i < 31; ++i)
        ann.room.addLine(QStringLiteral("F%1> x").arg(i), "127.160.8.2");
    ASSERT_TRUE(ann.room.chooseLine(5));
    ann.room.addLine("Late> x", "127.160.8.3");
    ASSERT_TRUE(ann.room.handleCommand(602));
    EXPECT_EQ(ann.launched.back().commandLine, "127.160.8.2^Ann^11^F5^");
    ann.room.emptyChatRoom();
    EXPECT_EQ(ann.room.lines().size(), 0);
    // Emptying the room also drops the choice, which would otherwise point at a row that is gone.
    EXPECT_FALSE(ann.room.handleCommand(602));
}

TEST(ChatRoom, ASiteDatagramShowsItsAddressAndBlockedSitesShowNothing)
{
    User ann("Ann", "11", "127.160.9.1");
    ASSERT_TRUE(ann.room.enableSites(true));
    QSignalSpy shown(&ann.room, &ChatRoom::siteShown);
    sendFrom("127.160.9.5", "127.160.9.1", kSitePort, ":Ilamp.htm^ \r\n");
    ASSERT_TRUE(shown.wait(5000));
    // An ":I" datagram carries only a file name; the host in the address is the datagram's sender.
    EXPECT_EQ(ann.shown, QStringList{"http://127.160.9.5:1360/lamp.htm"});

    EXPECT_FALSE(ann.room.enableSites(false));
    // Sent while the port is closed, so it is lost and must not turn up once the listener is bound
    // again. The web site sent afterwards arrives with its address unchanged and ends the wait.
    sendFrom("127.160.9.5", "127.160.9.1", kSitePort, ":Wblocked.example^ \r\n");
    ASSERT_TRUE(ann.room.enableSites(true));
    sendFrom("127.160.9.5", "127.160.9.1", kSitePort,
             siteDatagram(SiteKind::Web, "http://www.a.org"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ann.shown.size() >= 2; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(ann.shown, (QStringList{"http://127.160.9.5:1360/lamp.htm", "http://www.a.org"}));
}

#ifdef TV_WINBUS_PEER
TEST(ChatRoom, AReceivedSiteReachesTheSuiteBrowser)
{
    tvtest::TestRoot root;
    tvtest::WinbusPeer browser({"--class", "ToveraBrowsr"});
    ASSERT_TRUE(browser.waitReady());
    MemberList none;
    // No site handler is set, so the default one runs and has to find the peer by its window
    // class.
    ChatRoom room(ChatRoomSelf{"Ann", "11", "127.160.10.1", QHostAddress("127.160.10.1")}, &none);
    ASSERT_TRUE(room.enableSites(true));
    sendFrom("127.160.10.7", "127.160.10.1", kSitePort, ":Ilamp.htm^ \r\n");
    // Two messages make up one site: the address is set as a control's text first, then the
    // command is posted that acts on it.
    ASSERT_TRUE(browser.waitReceived(2));
    EXPECT_EQ(browser.received(),
              (QStringList{"settext 1010 http://127.160.10.7:1360/lamp.htm", "command 1135"}));
}
#endif

} // namespace
