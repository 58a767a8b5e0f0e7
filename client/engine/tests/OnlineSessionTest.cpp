#include "OnlineSession.h"
#include "FakeService.h"
#include "QtPrinters.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

using tv::client::OnlineSession;

namespace
{

// The first two values open each presence line; the last two follow the category ids in the "a:"
// line and are absent from "d:".
const tv::Identity kDan{"5120", "Dan", "12", "Haifa"};
// Ends with a line break, so copies can be joined into a whole list. Its owner is 77, the number
// the datagram tests refer to.
const QByteArray kLine = "77^7^2^Eve^Old lamp^12^Haifa^40.00^3^x^10.0.0.5^lamp.htm??05/10/00^!\r\n";

TEST(OnlineSession, GoingOnlineRegistersAndLoadsTheList)
{
    tvtest::TestRoot root;
    // A count followed by that many category ids. They come back as "2^31^40^" at the end of the
    // "a:" and "A:" lines.
    tv::writeTextFile(root.path("Www/Pron.tvr"), "2\n31\n40\n");
    tvtest::FakeService svc;
    svc.list = kLine + kLine;
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    // The spies are set up before chooseCategory() so that no signal can be missed.
    QSignalSpy products(&session, &OnlineSession::productsChanged);
    QSignalSpy display(&session, &OnlineSession::displayState);
    session.chooseCategory(31);
    ASSERT_TRUE(products.wait(5000));
    EXPECT_TRUE(session.online());
    EXPECT_EQ(session.currentCategory(), "31");
    // "-1" stands for no category, so the first choice reports it as the previous one, here and in
    // the "a:" line.
    EXPECT_EQ(session.previousCategory(), "-1");
    ASSERT_EQ(svc.presenceLines.size(), 1);
    EXPECT_EQ(svc.presenceLines[0], QByteArray("a:5120^Dan^31^-1^12^Haifa^2^31^40^# \r\n"));
    // Order matters here: the registration goes out first, then the request for the list.
    ASSERT_EQ(svc.requestLines.size(), 2);
    EXPECT_EQ(svc.requestLines[0], QByteArray("A:5120^Dan^31^12^127.0.0.1^2^31^40^\r\n"));
    EXPECT_EQ(svc.requestLines[1], QByteArray("G:31\r\n"));
    // Two identical lines give two records; the list does not merge duplicates.
    EXPECT_EQ(session.products().records().size(), 2u);
    EXPECT_FALSE(QFile::exists(root.path("31.txt"))); // deleted after loading
    ASSERT_GE(display.count(), 1);
    EXPECT_EQ(display.last().at(0).value<OnlineSession::Display>(), OnlineSession::Display::Online);

    // changing category names the new and the previous one
    session.chooseCategory(40);
    // Four lines means "A:" and "G:" for both categories, so the second presence exchange is
    // certainly over and its line can be indexed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.requestLines.size() == 4; }, 5000));
    EXPECT_EQ(svc.presenceLines[1], QByteArray("a:5120^Dan^40^31^12^Haifa^2^31^40^# \r\n"));
}

TEST(OnlineSession, RefusalAndOfflineAnswers)
{
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    // The explicit length keeps the zero byte, which a plain string constructor would drop. The
    // script holds one answer; once it is used up the server goes back to "O".
    svc.presenceAnswers = {QByteArray("K\0", 2)};
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    QSignalSpy display(&session, &OnlineSession::displayState);
    session.chooseCategory(31);
    ASSERT_TRUE(display.wait(5000));
    EXPECT_EQ(display.last().at(0).value<OnlineSession::Display>(),
              OnlineSession::Display::Offline);
    EXPECT_FALSE(session.online());
    // A refused choice is not kept: the category stays "-1", and nothing is sent to the request
    // server.
    EXPECT_EQ(session.currentCategory(), "-1");
    EXPECT_TRUE(svc.requestLines.isEmpty());

    // online, then "K" to "d:" keeps the Tovlet online
    session.chooseCategory(31);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.online(); }, 5000));
    // Set only after the session is online, so that the "d:" exchange takes this answer and not
    // the "a:" before it.
    svc.presenceAnswers = {QByteArray("K\0", 2)};
    display.clear();
    session.goOffline();
    ASSERT_TRUE(display.wait(5000));
    EXPECT_TRUE(session.online());
    // No Pron.tvr exists in this root, so the category count is 0 and no ids follow.
    EXPECT_EQ(svc.presenceLines.last(), QByteArray("d:5120^Dan^31^0^# \r\n"));
}

TEST(OnlineSession, ClosingWithoutProductsEndsAtTheOfflineAnswer)
{
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    session.chooseCategory(31);
    // Waiting for idle requests as well makes the count taken next stable; otherwise a late "A:"
    // or "G:" line could pass for one sent by closing.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session.online() && session.requests().idle(); }, 5000));
    const auto requestsBefore = svc.requestLines.size();
    QSignalSpy destroyed(&session, &OnlineSession::destroyRequested);
    // The closing flag has to be set before goOffline(), since it is what turns the coming offline
    // answer into destroyRequested.
    session.setClosing(true);
    session.goOffline();
    ASSERT_TRUE(destroyed.wait(5000));
    EXPECT_EQ(svc.requestLines.size(), requestsBefore); // no "E:" line
}

TEST(OnlineSession, ClosingWithProductsEndsAfterTheDeregistration)
{
    tvtest::TestRoot root;
    // One product category is what makes this session owe the request server a deregistration.
    tv::writeTextFile(root.path("Www/Pron.tvr"), "1\n31\n");
    tvtest::FakeService svc;
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    session.chooseCategory(31);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session.online() && session.requests().idle(); }, 5000));
    QSignalSpy destroyed(&session, &OnlineSession::destroyRequested);
    session.setClosing(true);
    session.goOffline();
    ASSERT_TRUE(destroyed.wait(5000));
    // the line is out when the window is destroyed; the server reads it a moment later
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.requestLines.last().startsWith("E:"); }, 5000));
    // Same layout as the "A:" line, so the server gets the category, the address and the product
    // ids again.
    EXPECT_EQ(svc.requestLines.last(), QByteArray("E:5120^Dan^31^12^127.0.0.1^1^31^\r\n"));
}

TEST(OnlineSession, UnreachableRequestServerWhileClosingStillEnds)
{
    tvtest::TestRoot root;
    tv::writeTextFile(root.path("Www/Pron.tvr"), "1\n31\n");
    tvtest::FakeService svc;
    auto settings = svc.settings();
    OnlineSession session(kDan, settings, root.root(), 0, 0);
    session.chooseCategory(31);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session.online() && session.requests().idle(); }, 5000));
    // Stops listening, so the "E:" connection fails. The wait above makes sure that the opening
    // requests are already done and are not the ones that fail.
    svc.request.close(); // the request server goes away
    QSignalSpy destroyed(&session, &OnlineSession::destroyRequested);
    session.setClosing(true);
    session.goOffline();
    EXPECT_TRUE(destroyed.wait(5000));
}

// One way for a presence exchange to end without a usable answer.
struct EndingRow {
    const char* name;
    QByteArray answer; // the presence server's whole answer before it closes
    bool goingOffline; // the exchange is a "d:" of an online Tovlet
};

class ExchangeEnding : public ::testing::TestWithParam<EndingRow>
{
};

// An exchange that ends without "O" or "K" still ends in a display state (the busy state
// stops) and keeps the state from before it.
TEST_P(ExchangeEnding, AlwaysEndsInTheStateBeforeIt)
{
    const EndingRow& row = GetParam();
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    // Rows that go offline first need a normal online session; the default "O" provides it before
    // the row's answer is scripted.
    if (row.goingOffline) {
        session.chooseCategory(31);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return session.online() && session.requests().idle(); }, 5000));
    }
    svc.presenceAnswers = {row.answer};
    // Created after the setup, so the single signal expected below belongs to the exchange under
    // test.
    QSignalSpy display(&session, &OnlineSession::displayState);
    const auto linesBefore = svc.presenceLines.size();
    row.goingOffline ? session.goOffline() : session.chooseCategory(40);
    ASSERT_TRUE(display.wait(5000));
    // Shows that the server received the line, so the ending comes from the answer and not from a
    // failed connection.
    EXPECT_EQ(svc.presenceLines.size(), linesBefore + 1); // the line did go out
    ASSERT_EQ(display.count(), 1);
    // The state before the exchange is Online for a "d:" row and Offline for a first "a:", and the
    // session must report just that.
    EXPECT_EQ(display.last().at(0).value<OnlineSession::Display>(),
              row.goingOffline ? OnlineSession::Display::Online : OnlineSession::Display::Offline);
    EXPECT_EQ(session.online(), row.goingOffline);
}

// A null answer makes the server close without writing a byte; "X" and "?" are bytes the session
// does not know.
INSTANTIATE_TEST_SUITE_P(
    Presence, ExchangeEnding,
    ::testing::Values(EndingRow{"SilentServerGoingOnline", QByteArray(), false},
                      EndingRow{"UnknownByteGoingOnline", QByteArray("X\0", 2), false},
                      EndingRow{"SilentServerGoingOffline", QByteArray(), true},
                      EndingRow{"UnknownByteGoingOffline", QByteArray("?\0", 2), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeptRow {
    const char* name;
    QByteArray answer; // the first exchange's answer; empty: none within the wait
};

class CategoryKept : public ::testing::TestWithParam<KeptRow>
{
};

// An answer that is neither "O" nor "K", or none within the wait, ends the busy state and
// keeps both categories: " Go OnLine" sends the same line again, and an "O" then registers.
TEST_P(CategoryKept, GoOnlineSendsTheSameLineAgain)
{
    tvtest::TestRoot root;
    tv::writeTextFile(root.path("Www/Pron.tvr"), "1\n31\n");
    tvtest::FakeService svc;
    if (GetParam().answer.isEmpty())
        svc.silentPresence = 1;
    else
        svc.presenceAnswers = {GetParam().answer};
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    session.setCategories("31", "40");
    session.setPresenceWait(300);
    QSignalSpy display(&session, &OnlineSession::displayState);
    session.goOnline();
    ASSERT_TRUE(display.wait(5000));
    EXPECT_EQ(display.last().at(0).value<OnlineSession::Display>(),
              OnlineSession::Display::Offline);
    EXPECT_FALSE(session.online());
    EXPECT_EQ(session.currentCategory(), "31");
    EXPECT_EQ(session.previousCategory(), "40");
    EXPECT_TRUE(svc.requestLines.isEmpty());

    session.goOnline(); // command 80 again
    ASSERT_TRUE(QTest::qWaitFor([&] { return svc.requestLines.size() == 2; }, 5000));
    ASSERT_EQ(svc.presenceLines.size(), 2);
    EXPECT_EQ(svc.presenceLines[1], svc.presenceLines[0]);
    EXPECT_EQ(svc.presenceLines[1], QByteArray("a:5120^Dan^31^40^12^Haifa^1^31^# \r\n"));
    EXPECT_TRUE(svc.requestLines[0].startsWith("A:5120^Dan^31^"));
    EXPECT_EQ(svc.requestLines[1], QByteArray("G:31\r\n"));
    EXPECT_TRUE(session.online());
}

INSTANTIATE_TEST_SUITE_P(Presence, CategoryKept,
                         ::testing::Values(KeptRow{"UnknownFirstByte", QByteArray("Zz")},
                                           KeptRow{"NoAnswerWithinTheWait", QByteArray()}),
                         [](const auto& info) { return std::string(info.param.name); });

// One way in which the presence server fails to confirm "d:" while the session is closing.
struct ClosingRow {
    const char* name;
    bool refuseConnections;
    QByteArray answer;
};

class ClosingWithoutPresence : public ::testing::TestWithParam<ClosingRow>
{
};

// Closing must not depend on the presence server. Even a "K", which keeps an ordinary session
// online, still leads to destroyRequested here.
TEST_P(ClosingWithoutPresence, StillEnds)
{
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    session.chooseCategory(31);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session.online() && session.requests().idle(); }, 5000));
    // With the server no longer listening, the "d:" connection is refused and the scripted answer
    // of that row is not used.
    if (GetParam().refuseConnections)
        svc.presence.close();
    svc.presenceAnswers = {GetParam().answer};
    QSignalSpy destroyed(&session, &OnlineSession::destroyRequested);
    session.setClosing(true);
    session.goOffline();
    EXPECT_TRUE(destroyed.wait(5000));
}

INSTANTIATE_TEST_SUITE_P(
    Presence, ClosingWithoutPresence,
    ::testing::Values(ClosingRow{"ServerRefusesConnections", true, QByteArray()},
                      ClosingRow{"ServerClosesSilently", false, QByteArray()},
                      ClosingRow{"ServerRefusesTheLine", false, QByteArray("K\0", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnlineSession, DatagramsUpdateListsAndRemoteCloseNeedsTheService)
{
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    // The listeners must be started before their ports are read below.
    ASSERT_TRUE(session.startListeners());
    QUdpSocket fromService, fromStranger;
    // The two sockets differ in their sender address, which is what the session goes by. Port 0
    // lets the system pick the sender port, so that cannot identify the service.
    ASSERT_TRUE(fromService.bind(QHostAddress("127.0.0.1"), 0));
    ASSERT_TRUE(fromStranger.bind(QHostAddress("127.0.0.2"), 0));
    auto send = [&](QUdpSocket& s, const QByteArray& d, quint16 port) {
        s.writeDatagram(d, QHostAddress("127.0.0.1"), port);
    };
    QSignalSpy members(&session, &OnlineSession::membersChanged);
    QSignalSpy beeps(&session, &OnlineSession::beep);
    // ":A" adds a member from number, nickname, address, country and city, and gives one beep.
    send(fromService, ":A77^Eve^10.0.0.9^12^Haifa^", session.memberListenerPort());
    ASSERT_TRUE(members.wait(3000));
    ASSERT_EQ(session.members().size(), 1);
    EXPECT_EQ(session.members().records()[0].ip, "10.0.0.9");
    EXPECT_EQ(beeps.count(), 1);

    // owner state for products of Eve
    session.products().assign(tv::client::parseProductListFile(kLine + kLine));
    session.products().markOffline(77);
    QSignalSpy products(&session, &OnlineSession::productsChanged);
    // Owner news goes to its own port. Both records belong to 77, so one ":N" datagram must change
    // the address in both.
    send(fromService, ":N77^10.0.0.10^", session.ownerListenerPort());
    ASSERT_TRUE(products.wait(3000));
    for (const auto& r : session.products().records())
        EXPECT_EQ(r.ownerIp, "10.0.0.10");

    QSignalSpy close(&session, &OnlineSession::remoteCloseRequested);
    // Each of these two has one thing wrong: the first has the right words but the wrong sender,
    // the second the right sender but the wrong code.
    send(fromStranger, ":EQwertyu^12345^", session.memberListenerPort());
    send(fromService, ":EQwertyu^54321^", session.memberListenerPort());
    send(fromService, ":D77^", session.memberListenerPort()); // a marker that the two were read
    // The marker went to the same port after the other two, so once the member is gone they have
    // been handled and a count of 0 means they were ignored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.members().size() == 0; }, 3000));
    EXPECT_EQ(close.count(), 0);
    // Sender, word and code now all match what FakeService::settings() sets.
    send(fromService, ":EQwertyu^12345^", session.memberListenerPort());
    EXPECT_TRUE(close.wait(3000));
}

TEST(OnlineSession, MemberAndOwnerDatagramsFromAnyOtherHostAreIgnored)
{
    tvtest::TestRoot root;
    tvtest::FakeService svc;
    OnlineSession session(kDan, svc.settings(), root.root(), 0, 0);
    ASSERT_TRUE(session.startListeners());
    QUdpSocket fromService, fromStranger;
    ASSERT_TRUE(fromService.bind(QHostAddress("127.0.0.1"), 0));
    ASSERT_TRUE(fromStranger.bind(QHostAddress("127.0.0.2"), 0));
    auto send = [&](QUdpSocket& s, const QByteArray& d, quint16 port) {
        s.writeDatagram(d, QHostAddress("127.0.0.1"), port);
    };
    session.products().assign(tv::client::parseProductListFile(kLine));
    // Copied before any datagram is sent, to compare with the record afterwards.
    const QString ownerIp = session.products().records().at(0).ownerIp;
    const int owner = session.products().records().at(0).ownerNumber;
    QSignalSpy members(&session, &OnlineSession::membersChanged);
    QSignalSpy products(&session, &OnlineSession::productsChanged);

    // If this one were accepted, Mallory would be the first member and the nickname check below
    // would fail.
    send(fromStranger, ":A66^Mallory^10.6.6.6^12^Haifa^", session.memberListenerPort());
    send(fromStranger, ":N" + QByteArray::number(owner) + "^10.6.6.6^",
         session.ownerListenerPort());
    // The service's own datagrams behind them show that the forged ones were read.
    send(fromService, ":A77^Eve^10.0.0.9^12^Haifa^", session.memberListenerPort());
    // ":F" marks the owner's products offline, which is seen as '*' in the marker.
    send(fromService, ":F" + QByteArray::number(owner) + "^", session.ownerListenerPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.members().size() == 1; }, 3000));
    // The signal may already have come during the wait for the member; wait() then sees no new one
    // and the count decides.
    ASSERT_TRUE(products.wait(3000) || products.count() > 0);
    EXPECT_EQ(session.members().records()[0].nickname, "Eve");
    EXPECT_EQ(session.products().records().at(0).ownerIp, ownerIp);
    // The '*' proves that the service's ":F" was handled, and it was sent after the stranger's
    // ":N" to the same port.
    EXPECT_EQ(session.products().records().at(0).marker, '*');

    send(fromStranger, ":D77^", session.memberListenerPort());
    send(fromService, ":A78^Fay^10.0.0.8^12^Haifa^", session.memberListenerPort());
    // Reaching two members needs 77 to be still there: had the stranger's ":D" counted, adding 78
    // would leave only one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.members().size() == 2; }, 3000));
    EXPECT_TRUE(session.members().byNumber(77));
}

} // namespace
