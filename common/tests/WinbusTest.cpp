/*
 * Checks the message bus between windows at three levels: the byte frames alone, messages posted
 * to separate peer processes, and endpoints inside the test process. The framing tests run tables
 * of rows through encode and decode. The process tests start a peer, wait until it answers, post
 * through the tv::winbus functions and compare the lines it printed, which shows content and order
 * together. Tests that use a bus name create a TestRoot first, because the name depends on the
 * install root. Tests with an endpoint of their own must run the event loop before its signals can
 * be checked.
 */
#include "tv/Winbus.h"
#include "TestRoot.h"
#include "WinbusPeer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <QtEndian>

namespace
{

using tv::winbus::DecodeStatus;
using tv::winbus::Kind;
using tv::winbus::Message;
using tvtest::TestRoot;
using tvtest::WinbusPeer;

// An empty title leaves the option out altogether, and callers can append further switches to the
// list, as the visibility test does.
QStringList peerArgs(const QString& cls, const QString& title = {})
{
    QStringList a{QStringLiteral("--class"), cls};
    if (!title.isEmpty())
        a << QStringLiteral("--title") << title;
    return a;
}

// Builds a frame by hand: four big-endian length bytes, then the body. The length is passed
// separately so that a test can make it disagree with the body; rawFrame(1, "\x63") gives 00 00 00
// 01 63, while rawFrame(40, ...) with a short body is an unfinished frame.
QByteArray rawFrame(qint32 length, QByteArray body)
{
    char b[4];
    qToBigEndian(length, b);
    return QByteArray(b, 4) + body;
}

// ---- framing -------------------------------------------------------------------------

struct RoundTripRow {
    const char* note;
    Message message;
};
// GoogleTest finds this by argument-dependent lookup and prints the note for a failing row instead
// of its raw bytes, so it has to stay in the namespace of the row type.
void PrintTo(const RoundTripRow& r, std::ostream* os)
{
    *os << r.note;
}

class WinbusFrameRoundTrip : public ::testing::TestWithParam<RoundTripRow>
{
};

TEST_P(WinbusFrameRoundTrip, DecodesWhatWasEncoded)
{
    const QByteArray frame = tv::winbus::encode(GetParam().message);
    // The extra bytes stand for the start of a following frame. Decoding has to succeed in spite
    // of them and report only its own frame as consumed, since a reader uses that count to find
    // the next one.
    const auto d = tv::winbus::decode(frame + "trailing");
    ASSERT_EQ(d.status, DecodeStatus::Ok);
    EXPECT_EQ(d.consumed, frame.size()) << "a following frame must not be eaten";
    EXPECT_TRUE(d.message == GetParam().message);
    // A stream socket may deliver a frame in pieces of any size, so each proper prefix, from no
    // bytes up to one byte short, must ask for more and not be taken for a bad frame.
    for (qsizetype cut = 0; cut < frame.size(); ++cut)
        EXPECT_EQ(tv::winbus::decode(frame.left(cut)).status, DecodeStatus::NeedMore)
            << "cut at " << cut;
}

// Fields that a kind doesn't use stay at their defaults, which are also what the decoded message
// is compared with. The rows with negative numbers, such as the position -1920, -40, show that ids
// and coordinates keep their sign on the way.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WinbusFrameRoundTrip,
    ::testing::Values(
        RoundTripRow{"command", {Kind::Command, 1135, {}, false, {}}},
        RoundTripRow{"negative command id survives", {Kind::Command, -13, {}, false, {}}},
        RoundTripRow{"set text with an address",
                     {Kind::SetText, 1010, "http://10.1.2.3:1360/P1.htm^Bob^123", false, {}}},
        RoundTripRow{"set text empty", {Kind::SetText, 569, {}, false, {}}},
        RoundTripRow{"add string, non-ASCII",
                     {Kind::AddString, 574, "Zürich \u00e9\u4e2d", false, {}}},
        RoundTripRow{"close", {Kind::Close, 0, {}, false, {}}},
        RoundTripRow{"destroy", {Kind::Destroy, 0, {}, false, {}}},
        RoundTripRow{"visibility query", {Kind::QueryVisible, 0, {}, false, {}}},
        RoundTripRow{"answer hidden", {Kind::Answer, 0, {}, false, {}}},
        RoundTripRow{"answer visible", {Kind::Answer, 0, {}, true, {}}},
        RoundTripRow{"geometry of the arranged browser",
                     {Kind::Geometry, 0, {}, false, QRect(0, 330, 1280, 664)}},
        RoundTripRow{"geometry left of and above the first screen",
                     {Kind::Geometry, 0, {}, false, QRect(-1920, -40, 800, 600)}}));

struct BadFrameRow {
    const char* note;
    QByteArray bytes;
    DecodeStatus status;
};
void PrintTo(const BadFrameRow& r, std::ostream* os)
{
    *os << r.note;
}

class WinbusBadFrame : public ::testing::TestWithParam<BadFrameRow>
{
};

// The two kinds of failure differ in what can follow. A malformed frame has a usable length, so
// consumed must cover all of it and reading can go on behind it; for an oversized one only the
// status is checked.
TEST_P(WinbusBadFrame, IsRecognised)
{
    const auto d = tv::winbus::decode(GetParam().bytes);
    EXPECT_EQ(d.status, GetParam().status);
    if (d.status == DecodeStatus::Malformed) {
        EXPECT_EQ(d.consumed, GetParam().bytes.size()) << "the whole bad frame is skipped";
    }
}

// Bodies with zero bytes give their size explicitly, because a QByteArray made from a plain
// literal ends at the first zero. The sizes sit next to the valid ones: a command is one kind byte
// and four id bytes, 5 in all, so 4 and 6 are both wrong, and 13 bytes of geometry are the kind
// and three of its four numbers.
INSTANTIATE_TEST_SUITE_P(
    Rows, WinbusBadFrame,
    ::testing::Values(
        BadFrameRow{"empty frame", rawFrame(0, {}), DecodeStatus::Malformed},
        BadFrameRow{"unknown kind", rawFrame(1, "\x63"), DecodeStatus::Malformed},
        BadFrameRow{"command id cut short", rawFrame(4, QByteArray("\x01\0\0\0", 4)),
                    DecodeStatus::Malformed},
        BadFrameRow{"command id too long", rawFrame(6, QByteArray("\x01\0\0\0\1\2", 6)),
                    DecodeStatus::Malformed},
        BadFrameRow{"set text without control", rawFrame(3, QByteArray("\x02\0\0", 3)),
                    DecodeStatus::Malformed},
        BadFrameRow{"close with payload", rawFrame(2, "\x04x"), DecodeStatus::Malformed},
        BadFrameRow{"geometry without its height", rawFrame(13, QByteArray(13, '\x08')),
                    DecodeStatus::Malformed},
        BadFrameRow{"length beyond the cap", rawFrame(tv::winbus::MaxFrame + 1, "\x01"),
                    DecodeStatus::Oversized},
        BadFrameRow{"negative length", rawFrame(-1, "\x01"), DecodeStatus::Oversized}));

TEST(WinbusName, IsShortAndDependsOnClassTitleAndRoot)
{
    TestRoot root;
    const QString a = tv::winbus::serverName("TheMain32WClass");
    ASSERT_FALSE(a.isEmpty());
    // The limit is counted in encoded bytes, not in characters, because that is how the system
    // measures a socket path.
    EXPECT_LT(QFile::encodeName(a).size(), 100) << "fits a Unix socket path";
    EXPECT_NE(a, tv::winbus::serverName("TheMain32WClass", " ID Visitors Statistics"));
    EXPECT_NE(a, tv::winbus::serverName("ToveraBrowsr"));
    // The second root is made while the first is still alive, so the same class name is now looked
    // up under another root and has to give another name.
    TestRoot other;
    EXPECT_NE(a, tv::winbus::serverName("TheMain32WClass"));
}

// ---- two processes -------------------------------------------------------------------

TEST(WinbusProcesses, EveryKindOfMessageArrivesInOrder)
{
    // Declared before the peer and so destroyed after it: the peer process starts under this root
    // and has ended before the root goes away.
    TestRoot root;
    WinbusPeer peer(peerArgs("RealTimeSpeech32WClass"));
    ASSERT_TRUE(peer.waitReady());
    using namespace tv::winbus;
    EXPECT_TRUE(setText("RealTimeSpeech32WClass", 569, "10.0.0.5"));
    EXPECT_TRUE(setText("RealTimeSpeech32WClass", 570, "Bob Smith"));
    EXPECT_TRUE(postCommand("RealTimeSpeech32WClass", 571));
    EXPECT_TRUE(addString("RealTimeSpeech32WClass", 574, "Zürich ^#"));
    // Empty text is still a message; the peer prints it as "settext 572 " with the space at the
    // end, which the expected list keeps.
    EXPECT_TRUE(setText("RealTimeSpeech32WClass", 572, ""));
    EXPECT_TRUE(postGeometry("RealTimeSpeech32WClass", QRect(-5, 330, 1024, 408)));
    // A width of 0 is turned down on the sending side, so the peer must print just the one
    // geometry line from the call before.
    EXPECT_FALSE(postGeometry("RealTimeSpeech32WClass", QRect(0, 0, 0, 100)))
        << "an empty window is never asked for";
    EXPECT_TRUE(postClose("RealTimeSpeech32WClass"));
    EXPECT_TRUE(postDestroy("RealTimeSpeech32WClass"));
    // The peer prints its line for destroy before it quits, so once it has exited there is nothing
    // more to wait for and the list can be compared as a whole.
    ASSERT_TRUE(peer.waitExit()) << "the peer ends on destroy";
    EXPECT_EQ(peer.received(),
              QStringList({"settext 569 10.0.0.5", "settext 570 Bob Smith", "command 571",
                           "addstring 574 Zürich ^#", "settext 572 ", "geometry -5 330 1024 408",
                           "close", "destroy"}));
}

// Strings and commands are mixed, one string to two commands, so that order is checked across
// kinds too. Each message carries its own number: 0 goes out as a string, 1 and 2 as commands, 3
// as a string again, and a lost or swapped one shows up in the comparison.
TEST(WinbusProcesses, ARapidStreamOfPostsKeepsItsOrder)
{
    TestRoot root;
    WinbusPeer peer(peerArgs("Main32WClassChat"));
    ASSERT_TRUE(peer.waitReady());
    QStringList expected;
    for (int i = 0; i < 150; ++i) {
        if (i % 3 == 0) {
            ASSERT_TRUE(tv::winbus::addString("Main32WClassChat", 574, QString::number(i)));
            expected << QStringLiteral("addstring 574 %1").arg(i);
        } else {
            ASSERT_TRUE(tv::winbus::postCommand("Main32WClassChat", i));
            expected << QStringLiteral("command %1").arg(i);
        }
    }
    ASSERT_TRUE(peer.waitReceived(expected.size()));
    EXPECT_EQ(peer.received(), expected);
}

TEST(WinbusProcesses, FindAndWaitFollowTheWindowsLife)
{
    TestRoot root;
    EXPECT_FALSE(tv::winbus::find("MainSite32WClass"));
    EXPECT_FALSE(tv::winbus::postCommand("MainSite32WClass", 1)) << "nothing sent, nobody there";
    // With no window the wait has to give up after its 60 milliseconds and return false.
    EXPECT_FALSE(tv::winbus::waitForWindow("MainSite32WClass", 60));
    WinbusPeer peer(peerArgs("MainSite32WClass"));
    // There is no waitReady before this, because the peer may still be starting and waiting for it
    // is what waitForWindow is tested for.
    EXPECT_TRUE(tv::winbus::waitForWindow("MainSite32WClass", 10000));
    EXPECT_TRUE(tv::winbus::find("MainSite32WClass"));
    ASSERT_TRUE(tv::winbus::postDestroy("MainSite32WClass"));
    ASSERT_TRUE(peer.waitExit());
    EXPECT_FALSE(tv::winbus::find("MainSite32WClass")) << "a closed endpoint no longer answers";
}

TEST(WinbusProcesses, WindowsOfOneClassAreTellApartByTitle)
{
    TestRoot root;
    const QString cls = QStringLiteral("Pondo32WClass");
    const QString ids = QStringLiteral(" ID Visitors Statistics");
    const QString products = QStringLiteral(" Product List Visitors Statistics");
    WinbusPeer idWindow(peerArgs(cls, ids));
    ASSERT_TRUE(idWindow.waitReady());
    WinbusPeer productWindow(peerArgs(cls, products));
    ASSERT_TRUE(productWindow.waitReady()) << "a second title of the same class is not refused";

    EXPECT_TRUE(tv::winbus::find(cls, ids));
    EXPECT_TRUE(tv::winbus::find(cls, products));
    // This is the common ending of both titles, so a search that matched part of a title would
    // wrongly find a window here.
    EXPECT_FALSE(tv::winbus::find(cls, " Visitors Statistics"));
    EXPECT_TRUE(tv::winbus::find(cls)) << "the class alone finds one of them";

    // The two windows get different messages, so the lists below show that a title picks exactly
    // one of them and that ending one leaves the other running.
    ASSERT_TRUE(tv::winbus::postCommand(cls, 7, products));
    ASSERT_TRUE(tv::winbus::postDestroy(cls, ids));
    ASSERT_TRUE(idWindow.waitExit());
    ASSERT_TRUE(productWindow.waitReceived(1));
    EXPECT_EQ(idWindow.received(), QStringList({"destroy"}));
    EXPECT_EQ(productWindow.received(), QStringList({"command 7"}));
    EXPECT_TRUE(tv::winbus::find(cls, products));
}

TEST(WinbusProcesses, TwoInstallRootsDoNotSeeEachOther)
{
    TestRoot first;
    WinbusPeer peer(peerArgs("TheMain32WClass"));
    ASSERT_TRUE(peer.waitReady());
    {
        TestRoot second;
        EXPECT_FALSE(tv::winbus::find("TheMain32WClass"));
        EXPECT_FALSE(tv::winbus::postCommand("TheMain32WClass", 911));
        // An endpoint of the same class as the running peer, but under the second root. If the
        // root were not part of the name, listen would be refused here.
        tv::WinbusEndpoint own("TheMain32WClass");
        EXPECT_TRUE(own.listen()) << "the other root's main window does not make this one a "
                                     "second instance";
        // The spy must exist before the post, since it records only signals emitted after it was
        // made.
        QSignalSpy commands(&own, &tv::WinbusEndpoint::command);
        ASSERT_TRUE(tv::winbus::postCommand("TheMain32WClass", 80));
        ASSERT_TRUE(commands.wait(5000));
        EXPECT_EQ(commands.at(0).at(0).toInt(), 80);
    }
    // Back in the first root (the second one restored the variable), spelled another way.
    const QString link = first.config() + "/root-link";
    // The link and the trailing slash give the same folder another spelling. The peer took its
    // name from the first spelling, so find succeeds only if both lead to one name.
    ASSERT_TRUE(QFile::link(first.root(), link));
    qputenv("TOVERA_ROOT", (link + "/").toLocal8Bit());
    EXPECT_TRUE(tv::winbus::find("TheMain32WClass"))
        << "the same root through a link is the same scope";
    ASSERT_TRUE(tv::winbus::postCommand("TheMain32WClass", 403));
    ASSERT_TRUE(peer.waitReceived(1));
    EXPECT_EQ(peer.received(), QStringList({"command 403"})) << "the 80 went to the other root";
}

TEST(WinbusProcesses, ASecondEndpointOfTheSameNameIsRefused)
{
    TestRoot root;
    WinbusPeer first(peerArgs("QLDXProductEditor"));
    ASSERT_TRUE(first.waitReady());
    tv::WinbusEndpoint second("QLDXProductEditor");
    EXPECT_FALSE(second.listen());
    WinbusPeer third(peerArgs("QLDXProductEditor"));
    // This peer is expected to fail, so the test waits for its exit and not for "ready". Its
    // output is read with lines, because received returns an empty list when "ready" was never
    // printed.
    ASSERT_TRUE(third.waitExit());
    EXPECT_EQ(third.process().exitCode(), 3);
    EXPECT_EQ(third.lines(), QStringList({"refused"}));
    ASSERT_TRUE(tv::winbus::postCommand("QLDXProductEditor", 1));
    ASSERT_TRUE(first.waitReceived(1));
    EXPECT_EQ(first.received(), QStringList({"command 1"})) << "the first instance still serves";
}

TEST(WinbusProcesses, ASocketLeftByACrashedProgramDoesNotBlockANewStart)
{
    TestRoot root;
    const QString name = tv::winbus::serverName("MyAnswering32WClass");
    {
        WinbusPeer crashed(peerArgs("MyAnswering32WClass"));
        ASSERT_TRUE(crashed.waitReady());
        // A killed process runs no destructors, so its endpoint can't remove the socket file.
        crashed.process().kill(); // no chance to clean up
        ASSERT_TRUE(crashed.waitExit());
    }
    ASSERT_TRUE(QFile::exists(name)) << "the crash leaves its socket behind";
    EXPECT_FALSE(tv::winbus::find("MyAnswering32WClass"));
    tv::WinbusEndpoint restarted("MyAnswering32WClass");
    // The file of a dead endpoint must not count as a taken name, while the test before this one
    // needs a living endpoint to be respected. So listen has to tell the two apart by more than
    // the existence of the file.
    ASSERT_TRUE(restarted.listen());
    QSignalSpy commands(&restarted, &tv::WinbusEndpoint::command);
    ASSERT_TRUE(tv::winbus::postCommand("MyAnswering32WClass", 901));
    ASSERT_TRUE(commands.wait(5000));
    EXPECT_EQ(commands.at(0).at(0).toInt(), 901);
}

TEST(WinbusProcesses, GarbageFromAPeerDoesNotKillTheEndpoint)
{
    TestRoot root;
    WinbusPeer peer(peerArgs("Main32AddressClass"));
    ASSERT_TRUE(peer.waitReady());
    const QString name = tv::winbus::serverName("Main32AddressClass");
    // Writes bytes straight to the endpoint's socket, past the posting functions. With hangUp it
    // closes and deletes the socket and returns null; otherwise the caller owns the returned
    // socket and the connection stays open.
    auto sendRaw = [&](const QByteArray& bytes, bool hangUp) {
        auto* s = new QLocalSocket;
        s->connectToServer(name);
        EXPECT_TRUE(s->waitForConnected(2000));
        s->write(bytes);
        s->waitForBytesWritten(2000);
        if (hangUp) {
            s->disconnectFromServer();
            delete s;
            // The cast gives both return statements the same type, which a lambda without a
            // declared return type needs.
            return static_cast<QLocalSocket*>(nullptr);
        }
        return s;
    };
    // A frame of unknown kind is skipped; the next frame on the same connection counts.
    sendRaw(rawFrame(1, "\x63") + tv::winbus::encode({Kind::Command, 10, {}, false, {}}), true);
    // A length beyond the cap ends that connection.
    sendRaw(rawFrame(0x7fffffff, QByteArray(200, 'x')) +
                tv::winbus::encode({Kind::Command, 666, {}, false, {}}),
            true);
    // A peer that sends half a frame and then nothing is given up after a while.
    std::unique_ptr<QLocalSocket> stalled(sendRaw(rawFrame(40, "\x02\0\0"), false));
    // The stalled connection is still held open by its pointer here, so this command arrives only
    // if one silent sender doesn't block the others.
    ASSERT_TRUE(tv::winbus::postCommand("Main32AddressClass", 11));
    // An answer frame is not something an endpoint takes.
    sendRaw(tv::winbus::encode({Kind::Answer, 0, {}, true, {}}), true);
    // Nor is a geometry that would leave the window without width.
    sendRaw(tv::winbus::encode({Kind::Geometry, 0, {}, false, QRect(10, 10, -5, 200)}), true);
    ASSERT_TRUE(tv::winbus::postCommand("Main32AddressClass", 12));
    ASSERT_TRUE(peer.waitReceived(3, 10000));
    // The exact list also proves what was dropped: 666 stood behind the oversized length on the
    // same connection, and the answer and the bad geometry must leave no line at all.
    EXPECT_EQ(peer.received(), QStringList({"command 10", "command 11", "command 12"}));
    EXPECT_EQ(peer.process().state(), QProcess::Running);
}

TEST(WinbusProcesses, VisibilityIsAnsweredByTheWindow)
{
    TestRoot root;
    // No window at all gives nullopt, which is kept apart from false, the answer of a window that
    // exists but is hidden.
    EXPECT_EQ(tv::winbus::isVisible("ToveraBrowsr"), std::nullopt);
    WinbusPeer peer(peerArgs("ToveraBrowsr") << "--hidden");
    ASSERT_TRUE(peer.waitReady());
    EXPECT_EQ(tv::winbus::isVisible("ToveraBrowsr"), std::optional<bool>(false));
    ASSERT_TRUE(tv::winbus::postCommand("ToveraBrowsr", 1133));
    // The peer changes its visibility before it prints the command line, so once the line is here
    // the next query must see the new state. Asking straight after the post could be too early.
    ASSERT_TRUE(peer.waitReceived(1));
    EXPECT_EQ(tv::winbus::isVisible("ToveraBrowsr"), std::optional<bool>(true));
}

// ---- one process ---------------------------------------------------------------------

TEST(WinbusEndpoint, MayBeDeletedByTheSlotOfItsOwnMessage)
{
    TestRoot root;
    auto* endpoint = new tv::WinbusEndpoint("MyChatServerClass");
    ASSERT_TRUE(endpoint->listen());
    bool destroyed = false;
    QObject::connect(endpoint, &QObject::destroyed, [&] { destroyed = true; });
    // The slot deletes the object that is emitting the signal. After the emit the endpoint
    // therefore must not touch its own members without first finding out whether it still exists.
    QObject::connect(endpoint, &tv::WinbusEndpoint::destroyRequested, [endpoint] {
        delete endpoint; // what a window does when it gets WM_DESTROY
    });
    ASSERT_TRUE(tv::winbus::postDestroy("MyChatServerClass"));
    // This command is waiting when the slot deletes the endpoint, so it has to be dropped and not
    // delivered through the deleted object.
    ASSERT_TRUE(tv::winbus::postCommand("MyChatServerClass", 204)); // queued behind it
    ASSERT_TRUE(QTest::qWaitFor([&] { return destroyed; }, 5000));
    EXPECT_FALSE(tv::winbus::find("MyChatServerClass"));
}

TEST(WinbusEndpoint, ASlotRunningAModalLoopStillReceivesTheNextMessages)
{
    TestRoot root;
    tv::WinbusEndpoint endpoint("RealTimeSpeech32WClass");
    ASSERT_TRUE(endpoint.listen());
    QStringList seen;
    // The slot for 571 doesn't return until 576 has been seen. That works only if the endpoint
    // goes on reading in the nested event loop; if it waited for the slot to finish, the inner
    // wait would run out after 5 seconds.
    QObject::connect(&endpoint, &tv::WinbusEndpoint::command, [&](int id) {
        seen << QString::number(id);
        if (id == 571) { // a dialog that waits for the user, here for the next message
            EXPECT_TRUE(QTest::qWaitFor([&] { return seen.contains("576"); }, 5000));
            seen << "571 done";
        }
    });
    QObject::connect(
        &endpoint, &tv::WinbusEndpoint::textSet,
        [&](int control, const QString& text) { seen << QString::number(control) + "=" + text; });
    ASSERT_TRUE(tv::winbus::postCommand("RealTimeSpeech32WClass", 571));
    ASSERT_TRUE(tv::winbus::setText("RealTimeSpeech32WClass", 569, "10.0.0.1"));
    ASSERT_TRUE(tv::winbus::postCommand("RealTimeSpeech32WClass", 576));
    ASSERT_TRUE(tv::winbus::postCommand("RealTimeSpeech32WClass", 573));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.contains("573"); }, 5000));
    // indexOf gives -1 for a missing entry, so this also fails when the slot never reached its
    // end.
    EXPECT_GT(seen.indexOf("571 done"), seen.indexOf("576")) << "delivered inside the slot";
    // Whether 573 comes before or after this marker depends on when the inner loop ends, so the
    // marker is taken out before the order of the messages is compared.
    seen.removeAll("571 done");
    EXPECT_EQ(seen, QStringList({"571", "569=10.0.0.1", "576", "573"})) << "in order";
}

TEST(WinbusEndpoint, AModalLoopInACommandOutlivesTheConnectionThatCarriedIt)
{
    // A command that opens a modal sheet: while it waits, its sender hangs up and other
    // senders come and go; their connections are freed inside the sheet's loop.
    TestRoot root;
    tv::WinbusEndpoint endpoint("QLDXProductEditor");
    ASSERT_TRUE(endpoint.listen());
    QLocalSocket sender;
    QList<int> seen;
    bool sheetDone = false;
    QObject::connect(&endpoint, &tv::WinbusEndpoint::command, [&](int id) {
        seen << id;
        // Only 40002 opens the sheet; the other commands are just recorded, also when they arrive
        // inside its loop.
        if (id != 40002)
            return;
        QEventLoop sheet;
        QTimer poll;
        bool posted = false;
        // Runs inside the sheet's loop, while the slot for 40002 is still on the stack. The flag
        // makes the hang-up and the two posts happen on the first tick alone; later ticks only
        // free objects and check whether to end.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!posted) {
                posted = true;
                sender.disconnectFromServer(); // the sender of the open command hangs up
                EXPECT_TRUE(tv::winbus::postCommand("QLDXProductEditor", 40001));
                EXPECT_TRUE(tv::winbus::postCommand("QLDXProductEditor", 40003));
            }
            // Frees at once what was given to deleteLater within this loop, so connections really
            // disappear while the command is still being handled. An endpoint that used its
            // connection again after the slot returned would then touch freed memory.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Three entries are 40002 itself and the two commands posted from here, so the sheet
            // closes only after both were delivered inside its loop.
            if (seen.size() >= 3)
                sheet.quit();
        });
        poll.start(5);
        sheet.exec();
        sheetDone = true;
    });
    // The sender connects first and sends a moment later, so that the command is read in
    // the callback of its connection.
    sender.connectToServer(tv::winbus::serverName("QLDXProductEditor"));
    ASSERT_TRUE(sender.waitForConnected(2000));
    // qWait runs the event loop, which lets the endpoint accept the connection while there is
    // nothing to read on it yet.
    QTest::qWait(50);
    sender.write(tv::winbus::encode({Kind::Command, 40002, {}, false, {}}));
    ASSERT_TRUE(sender.waitForBytesWritten(2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetDone; }, 10000));
    // Sent after the slot has returned, to show that the endpoint still serves new connections
    // once the nested loop is gone.
    ASSERT_TRUE(tv::winbus::postCommand("QLDXProductEditor", 40004));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 4; }, 5000));
    EXPECT_EQ(seen, QList<int>({40002, 40001, 40003, 40004}));
}

TEST(WinbusEndpoint, ClosingFreesTheNameForTheNextInstance)
{
    TestRoot root;
    tv::WinbusEndpoint first("Vekta32MainClass");
    ASSERT_TRUE(first.listen());
    EXPECT_TRUE(first.isListening());
    first.close();
    EXPECT_FALSE(tv::winbus::find("Vekta32MainClass"));
    tv::WinbusEndpoint second("Vekta32MainClass");
    // The first endpoint is still in scope, so it is close, not the destructor, that has to give
    // the name back.
    EXPECT_TRUE(second.listen());
}

} // namespace
