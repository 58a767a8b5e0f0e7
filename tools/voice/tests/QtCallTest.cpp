// A call where one side has a real sound device: Qt Multimedia against a private PulseAudio
// daemon whose microphone is fed from a pipe and whose speaker is read from one.

#include "PulseDaemon.h"
#include "SpeechSample.h"
#include "VoiceUsers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace
{

using voicetest::Prompts;
using voicetest::VoiceUser;

double loudness(const QByteArray& pcm)
{
    const auto e = tvtest::energyEnvelope(pcm);
    double sum = 0;
    for (double v : e)
        sum += v;
    return e.empty() ? 0 : sum / e.size();
}

TEST(QtVoiceCall, SpeechThroughTheSoundServerBothWays)
{
    tvtest::PulseDaemon pulse;
    ASSERT_TRUE(pulse.running()) << pulse.log().toStdString();
    const QByteArray speech = tvtest::speechSample(
        QStringLiteral("Hello Bob, can you hear me? The blue bicycle is still for sale."));
    ASSERT_GT(speech.size(), 14 * 1800);

    Prompts prompts;
    VoiceUser alice(1, VoiceUser::Sound::Qt), bob(2);
    ASSERT_TRUE(alice.engine().microphoneUsable());
    ASSERT_TRUE(alice.engine().speakerUsable());
    bob.setCapture(speech);
    alice.callFromMainClient(bob.address(), "Bob", "Alice");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return alice.engine().connected() && bob.engine().connected(); }, 10000))
        << prompts.seen.join('|').toStdString();

    // Alice speaks into the daemon's microphone while she holds the talk area. The pipe
    // source only delivers what it is fed (and drops it while nobody records), so it gets
    // more than the test waits for.
    QSignalSpy captured(&alice.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    QTest::mousePress(&alice.window(), Qt::LeftButton, {}, alice.window().talkArea().center());
    ASSERT_TRUE(pulse.feed(speech.left(14 * 1800)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return captured.size() >= 8; }, 10000));
    QTest::mouseRelease(&alice.window(), Qt::LeftButton, {}, alice.window().talkArea().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bob.playback().size() >= 8 * 1800; }, 10000));
    EXPECT_GT(loudness(bob.playback()), 5.0) << "Bob hears speech, not silence";

    // Bob answers; it comes out of the daemon's speaker.
    QSignalSpy bobCaptured(&bob.engine().audio(), &tv::voice::VoiceAudio::blockCaptured);
    QTest::mousePress(&bob.window(), Qt::LeftButton, {}, bob.window().talkArea().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bobCaptured.size() >= 7; }, 5000));
    QTest::mouseRelease(&bob.window(), Qt::LeftButton, {}, bob.window().talkArea().center());
    // The pipe sink runs without a clock and plays silence between buffers, so the speech
    // is looked for frame by frame in everything it played.
    int speechFrames = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (double e : tvtest::energyEnvelope(pulse.drain()))
                speechFrames += e > 10.0 ? 1 : 0;
            return speechFrames >= 20;
        },
        20000))
        << "Alice's speaker stayed silent; output open " << alice.engine().audio().outputOpen()
        << ", frames " << speechFrames;

    alice.window().close();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !alice.engine().busy() && !bob.engine().busy(); }, 10000));
}

} // namespace
