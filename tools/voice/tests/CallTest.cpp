// Calls and public voice messages between simulated Tovlets: real sockets on loopback
// addresses of the test's own, the main client's commands through winbus, file-backed sound.

#include "SpeechSample.h"
#include "VoiceUsers.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace
{

using voicetest::Prompts;
using voicetest::VoiceUser;

// The sample is made on first use and shared by the tests that follow.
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

// Both users live in this process, so the wait must keep the event loop running for either side to
// make progress.
bool waitConnected(VoiceUser& a, VoiceUser& b)
{
    return QTest::qWaitFor([&] { return a.engine().connected() && b.engine().connected(); }, 10000);
}

TEST(VoiceCall, SpeechGoesAcrossAndHangUpEndsBothSides)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    // Guards the later steps: the talk needs at least nine blocks of 1800 bytes, and this demands
    // more than sixteen.
    ASSERT_GT(speech().size(), 16 * 1800);
    alice.setCapture(speech());

    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    ASSERT_TRUE(waitConnected(alice, bob)) << prompts.seen.join('|').toStdString();
    EXPECT_EQ(alice.window().windowTitle(), "  Connected to  Bob");
    EXPECT_EQ(bob.window().windowTitle(), "  Connected to  Alice");
    EXPECT_TRUE(bob.window().isVisible()) << "answered automatically and shown";

    // Alice holds the talk area for eight capture buffers.
    QSignalSpy captured(&alice.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    QTest::mousePress(&alice.window(), Qt::LeftButton, {}, centre(alice.window().talkArea()));
    // Checked with no wait in between, so the title has to change within the press itself.
    EXPECT_EQ(alice.window().windowTitle(), "Transmitting...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 8; }, 5000));
    QTest::mouseRelease(&alice.window(), Qt::LeftButton, {}, centre(alice.window().talkArea()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 9; }, 5000))
        << "the buffer under way when the button came up is still sent";

    // The count is fixed after the trailing buffer has come in. With nine blocks, Bob must play at
    // least 9 * 1800 = 16200 bytes, and just that much is compared.
    const qsizetype blocks = captured.size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob.playback().size() >= blocks * 1800; }, 10000))
        << bob.playback().size();
    const QByteArray heard = bob.playback().left(blocks * 1800);
    // Energy envelopes are compared instead of samples, so the sound has to keep its pattern of
    // loud and quiet but need not match byte for byte.
    const double match = tvtest::bestCorrelation(
        tvtest::energyEnvelope(speech().left(heard.size())), tvtest::energyEnvelope(heard), 10);
    EXPECT_GT(match, 0.7) << "Bob hears what Alice said";
    EXPECT_TRUE(alice.playback().isEmpty()) << "nothing came back to Alice";

    alice.window().close(); // the close button hangs up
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

// The address is Bob's while both nicknames are Alice, so the call has to be refused by name and
// not by address.
TEST(VoiceCall, CallingOneselfDoesNothing)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    QSignalSpy done(&alice.window(), &tv::voice::VoiceWindow::commandDone);
    alice.callFromMainClient(bob.address(), "Alice", "Alice");
    // wait() notices only signals emitted after it starts, so this relies on the command being
    // carried out from the event loop and not inside the call above.
    ASSERT_TRUE(done.wait(5000));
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
    // Binding first makes the connection come from Carol's address, as her own program's would.
    probe.bind(QHostAddress(carol.address()));
    probe.connectToHost(QHostAddress(bob.address()), 1389);
    ASSERT_TRUE(probe.waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.bytesAvailable() > 0; }, 5000));
    // The answer to a busy line is the single byte "b"; anything sent along with it would fail the
    // comparison.
    EXPECT_EQ(probe.readAll(), "b");

    carol.callFromMainClient(bob.address(), "Bob", "Carol");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return prompts.seen.contains(
                "The Tovlet you are trying to call is currently Busy in another call");
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !carol.engine().busy(); }, 5000));
    // Two refused connections, the probe's and Carol's, must leave the running call untouched.
    EXPECT_TRUE(alice.engine().connected());
    EXPECT_TRUE(bob.engine().connected());
}

TEST(VoiceCall, ACalleeWithoutSpeakerAnswersV)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    // Set before the call, so Bob's output is already taken when his side tries to answer.
    bob.mark("output-busy");
    alice.callFromMainClient(bob.address(), "Bob", "Alice");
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
    // The failed attempt is remembered after the call has ended, which is also what selects the
    // speaker picture in the window.
    EXPECT_FALSE(bob.engine().speakerUsable());
}

TEST(PublicVoice, ReachesTheOnlineRecipientAndSkipsTheOfflineOne)
{
    Prompts prompts;
    VoiceUser alice(1), bob(2);
    ASSERT_GT(speech().size(), 4 * 1800);
    alice.setCapture(speech());
    // The unreachable address goes first in the list, so the test also shows that a failed
    // delivery does not keep Bob from getting his.
    const QString offline = voicetest::testAddress(9); // nothing listens there

    // Both spies are attached before the recording starts so that no early signal is missed.
    QSignalSpy played(&bob.engine(), &tv::voice::CallEngine::publicMessagePlayed);
    QSignalSpy captured(&alice.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    alice.startPublicVoice({offline, bob.address()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 3; }, 5000));
    alice.stopPublicVoice();
    ASSERT_TRUE(played.wait(20000));
    // Three blocks were seen before the stop and the one under way is still sent, which gives at
    // least 4 * 1800 = 7200 bytes.
    EXPECT_GE(bob.playback().size(), 4 * 1800);
    // Playback is made of whole blocks; a remainder would mean that a block was cut.
    EXPECT_EQ(bob.playback().size() % 1800, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alice.engine().busy(); }, 12000));
    // Two recipients were named and one was reached.
    EXPECT_EQ(alice.engine().lastPublicDeliveries(), 1);
    EXPECT_FALSE(bob.engine().busy());
    EXPECT_FALSE(bob.window().isVisible()) << "nothing is shown to the recipient";
    EXPECT_TRUE(alice.engine().recipients().isEmpty());
}

} // namespace
