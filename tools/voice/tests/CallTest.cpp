// Calls and public voice messages between simulated Tovlets: real sockets on loopback
// addresses of the test's own, the main client's commands through winbus, file-backed sound.

#include "LayoutCheck.h"
#include "SpeechSample.h"
#include "VoiceUsers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using voicetest::Prompts;
using voicetest::VoiceUser;

// Built once on first use and shared by the tests, which measure it in blocks of 1800 bytes.
const QByteArray& speech()
{
    static const QByteArray s = tvtest::speechSample(
        QStringLiteral("Hello Bob. I have two bicycles for sale, a red one and a blue one."));
    return s;
}

QPoint centre(const QRect& r)
{
    return r.center();
}

// Qt's event loop runs during the wait, which both programs need since they live in this one
// process; false after ten seconds.
bool waitConnected(VoiceUser& a, VoiceUser& b)
{
    return QTest::qWaitFor([&] { return a.engine().connected() && b.engine().connected(); }, 10000);
}

TEST(VoiceCall, SpeechGoesAcrossAndHangUpEndsBothSides)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    // Sixteen blocks are 28,800 bytes, well above the nine or so this test captures, so the
    // recording should not run out while Alice talks.
    ASSERT_GT(speech().size(), 16 * 1800);
    alice.setCapture(speech());

    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    ASSERT_TRUE(waitConnected(alice, bob)) << prompts.seen.join('|').toStdString();
    EXPECT_EQ(alice.window().windowTitle(), "  Connected to  Bob");
    EXPECT_EQ(bob.window().windowTitle(), "  Connected to  Alice");
    EXPECT_TRUE(bob.window().isVisible()) << "answered automatically and shown";
    EXPECT_EQ(tvtest::layoutProblems(&bob.window()), QStringList()) << "title whole, nothing cut";

    // Alice holds the talk area for eight capture buffers.
    QSignalSpy captured(&alice.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    QTest::mousePress(&alice.window(), Qt::LeftButton, {}, centre(alice.window().talkArea()));
    EXPECT_EQ(alice.window().windowTitle(), "Transmitting...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 8; }, 5000));
    QTest::mouseRelease(&alice.window(), Qt::LeftButton, {}, centre(alice.window().talkArea()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 9; }, 5000))
        << "the buffer under way when the button came up is still sent";

    // Taken once, after the last buffer: with nine blocks Bob has to have played at least 9 * 1800
    // = 16,200 bytes.
    const qsizetype blocks = captured.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob.playback().size() >= blocks * 1800; }, 10000))
        << bob.playback().size();
    // Bob's playback may be longer by now, so it is cut to the captured length. The comparison
    // uses energy over time, not sample values, so it does not need identical bytes.
    const QByteArray heard = bob.playback().left(blocks * 1800);
    const double match = tvtest::bestCorrelation(
        tvtest::energyEnvelope(speech().left(heard.size())), tvtest::energyEnvelope(heard), 10);
    EXPECT_GT(match, 0.7) << "Bob hears what Alice said";
    EXPECT_TRUE(alice.playback().isEmpty()) << "nothing came back to Alice";

    alice.window().close(); // the close button hangs up
    // The window ignores the close event itself, so both objects stay usable and the second call
    // below can go through.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !alice.engine().busy() && !bob.engine().busy(); }, 10000));
    EXPECT_FALSE(alice.engine().connected());
    EXPECT_FALSE(bob.engine().connected());
    EXPECT_FALSE(bob.window().isVisible());
    EXPECT_EQ(bob.window().windowTitle(), "My Voice Application");
    EXPECT_TRUE(prompts.seen.isEmpty()) << prompts.seen.join('|').toStdString();

    // Idle again: a second call goes through.
    bob.callFromMainClient(alice.address(), "Alice", "Bob");
    EXPECT_TRUE(waitConnected(alice, bob));
}

TEST(VoiceCall, CallingOneselfDoesNothing)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    QSignalSpy done(&alice.window(), &tv::voice::VoiceWindow::commandDone);
    // The nickname is her own but the address is Bob's, so it is the equal names that have to stop
    // this call.
    alice.callFromMainClient(bob.address(), "Alice", "Alice");
    ASSERT_TRUE(done.wait(5000));
    // The command is reported as handled although no call was placed; that gives a definite point
    // at which to check that nothing happened.
    EXPECT_EQ(done.at(0).at(0).toInt(), 571);
    EXPECT_FALSE(alice.engine().busy());
    EXPECT_FALSE(alice.window().isVisible());
    EXPECT_FALSE(bob.engine().busy());
}

TEST(VoiceCall, AThirdCallerHearsBusyAndTheCallGoesOn)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2), carol(3);
    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    ASSERT_TRUE(waitConnected(alice, bob));

    // What Carol's program sees on the wire, then what Carol sees.
    QTcpSocket probe;
    // Binding to Carol's address makes the connection come from her, not from an address Bob is
    // already in a call with.
    probe.bind(QHostAddress(carol.address()));
    probe.connectToHost(QHostAddress(bob.address()), 1389);
    ASSERT_TRUE(probe.waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.bytesAvailable() > 0; }, 5000));
    // Bob is in a call, so the whole answer is the busy byte.
    EXPECT_EQ(probe.readAll(), "b");

    carol.callFromMainClient(bob.address(), "Bob", "Carol");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return prompts.seen.contains(
                "The Tovlet you are trying to call is currently Busy in another call");
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !carol.engine().busy(); }, 5000));
    // Neither refusal, the raw one nor Carol's, may disturb the running call.
    EXPECT_TRUE(alice.engine().connected());
    EXPECT_TRUE(bob.engine().connected());
}

TEST(VoiceCall, ACallerThatStallsAfterOneIsDroppedAfterTheSetUpTime)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2), carol(3);
    // Carol's program opens the control connection, takes "1" and sends nothing more.
    QTcpSocket stalled;
    stalled.bind(QHostAddress(carol.address()));
    stalled.connectToHost(QHostAddress(bob.address()), 1389);
    ASSERT_TRUE(stalled.waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stalled.bytesAvailable() > 0; }, 5000));
    EXPECT_EQ(stalled.readAll(), "1");
    EXPECT_TRUE(bob.engine().busy());
    EXPECT_EQ(bob.window().windowTitle(), "Connecting  ...");

    // After the caller's own set-up time (15 s) Bob gives up: "s" to the staller, idle again.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bob.engine().busy(); }, 20000));
    // The bound lies below 15 seconds because the clock starts only after Bob has answered, when
    // his own time is already running.
    EXPECT_GE(clock.elapsed(), 10000) << "set-up is not cut short";
    EXPECT_TRUE(QTest::qWaitFor([&] { return stalled.bytesAvailable() > 0; }, 2000));
    EXPECT_EQ(stalled.readAll(), "s");
    EXPECT_FALSE(bob.window().isVisible());
    EXPECT_EQ(bob.window().windowTitle(), "My Voice Application");

    // The next caller is answered.
    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    // Bob's answer shows the abandoned set-up left nothing behind that blocks a new call.
    EXPECT_TRUE(waitConnected(alice, bob)) << prompts.seen.join('|').toStdString();
}

TEST(VoiceCall, ACalleeWithoutSpeakerAnswersV)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    // Set before the call, so Bob finds his output taken when he tries to answer.
    bob.mark("output-busy");
    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    // prompts gathers the boxes of both programs, so this is what Alice is told and the text
    // checked below is what Bob is told.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return prompts.seen.contains(
                "The Tovlet you are trying to call can't recieve voice right now");
        },
        10000))
        << prompts.seen.join('|').toStdString();
    // Bob was asked to close the other program, then told the call cannot go on.
    EXPECT_TRUE(prompts.seen.contains("  Tovera Voice Chat cannot operate while another "
                                      "application is playing audio"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !alice.engine().busy() && !bob.engine().busy(); }, 5000));
    EXPECT_FALSE(bob.engine().speakerUsable());
}

TEST(PublicVoice, ReachesTheOnlineRecipientAndSkipsTheOfflineOne)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    ASSERT_GT(speech().size(), 4 * 1800);
    alice.setCapture(speech());
    const QString offline = voicetest::testAddress(9); // nothing listens there

    QSignalSpy played(&bob.engine(), &tv::voice::CallEngine::publicMessagePlayed);
    QSignalSpy captured(&alice.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    // The dead address comes first, and its failure must not keep the message from Bob.
    alice.startPublicVoice({offline, bob.address()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 3; }, 5000));
    alice.stopPublicVoice();
    ASSERT_TRUE(played.wait(20000));
    // At least three blocks were captured before the stop, and the one under way is still sent: 3
    // + 1 = 4, or 7,200 bytes.
    EXPECT_GE(bob.playback().size(), 4 * 1800);
    EXPECT_EQ(bob.playback().size() % 1800, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alice.engine().busy(); }, 12000));
    // Of the two recipients only Bob counts; read after the engine is idle, when the attempts are
    // over.
    EXPECT_EQ(alice.engine().lastPublicDeliveries(), 1);
    EXPECT_FALSE(bob.engine().busy());
    EXPECT_FALSE(bob.window().isVisible()) << "nothing is shown to the recipient";
    EXPECT_TRUE(alice.engine().recipients().isEmpty());
}

// A public voice sender on the system's own socket calls, which can close its sending half
// and still read the answer.
class RawSender
{
public:
    // Connects with a blocking call although Bob runs in this same thread: the kernel completes
    // the connection for a listening socket before the program accepts it. The local port stays 0,
    // so the system picks one.
    RawSender(const QString& from, const QString& to, quint16 port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(port);
        ::inet_pton(AF_INET, to.toLatin1().constData(), &remote.sin_addr);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    ~RawSender() { ::close(fd_); }
    bool connected() const { return connected_; }
    void send(const QByteArray& bytes) { (void)::send(fd_, bytes.constData(), bytes.size(), 0); }
    // Bob sees the end of the stream, while fd_ can still receive his answer.
    void closeSending() { ::shutdown(fd_, SHUT_WR); }
    // The next byte within five seconds; '\0' for the end of the stream, '?' for nothing.
    char reply()
    {
        char c = '?';
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            // Bob's side lives in this thread and answers only while Qt's events are handled, so
            // short turns of events and polling alternate; a blocking recv would stop both.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            pollfd p{fd_, POLLIN, 0};
            // recv gives 1 for a byte, 0 at the end of the stream and -1 on an error; the last two
            // both come back as '\0'.
            if (::poll(&p, 1, 20) > 0)
                return ::recv(fd_, &c, 1, 0) == 1 ? c : '\0';
        }
        return c;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST(PublicVoice, APacketCutShortByTheSendersCloseIsAnsweredW)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    RawSender sender(alice.address(), bob.address(), 1856);
    ASSERT_TRUE(sender.connected());
    EXPECT_EQ(sender.reply(), 'k');
    // A packet gathered over several reads is still a packet.
    const QByteArray packet(490, '\x11');
    // The 490 bytes go as 100, 300 and 90. The pauses run Bob's events, so he can read the parts
    // apart and has to join them before the one 'a'.
    sender.send(packet.left(100));
    QTest::qWait(50);
    sender.send(packet.mid(100, 300));
    QTest::qWait(50);
    sender.send(packet.mid(400));
    EXPECT_EQ(sender.reply(), 'a');
    // 100 bytes, then the sender closes: refused, then closed.
    sender.send(QByteArray(100, '\x22'));
    // Only 100 of 490 bytes have gone, so the end of the stream falls inside a packet.
    sender.closeSending();
    EXPECT_EQ(sender.reply(), 'w');
    EXPECT_EQ(sender.reply(), '\0');
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bob.engine().busy(); }, 5000));
    EXPECT_TRUE(bob.playback().isEmpty()) << "a message that did not end is not played";
}

} // namespace
