// Recording into and playing from voice message files: the codec per block, the 136-block
// limit, the block after a stop, and playback through the file-backed sound devices.

#include "MessagesTestSupport.h"
#include "Tv_EncDec.h"
#include "VoiceFile.h"
#include "VoicePlayer.h"
#include "VoiceRecorder.h"
#include "tv/AudioDevices.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tv::messages;
using namespace msgtest;

namespace
{

// A microphone the test speaks into one buffer at a time.
class ScriptedInput : public tv::AudioInput
{
public:
    bool start() override
    {
        capturing_ = true;
        ++starts;
        return true;
    }
    void stop() override { capturing_ = false; }
    bool isCapturing() const override { return capturing_; }
    // Hands over one buffer while capturing (as a device does); false when stopped.
    bool feed(const QByteArray& samples)
    {
        if (!capturing_)
            return false;
        // The result stays true even when the listener stops the device while handling this
        // signal; only the next feed returns false.
        emit bufferFilled(samples);
        return true;
    }
    int starts = 0;

private:
    bool capturing_ = false;
};

// A square wave between 188 and 68 around the midpoint 128. The index changes its pitch, so
// buffers differ: with index 0, samples 0 to 6 are high and 7 to 13 low.
QByteArray speech(int index)
{
    QByteArray pcm(kPcmBytes, '\0');
    for (int i = 0; i < kPcmBytes; ++i)
        pcm[i] = char(128 + int(60 * ((i * (index + 3)) % 40 < 20 ? 1 : -1)));
    return pcm;
}

// What the codec makes of buffers 0..n-1 from a fresh start.
QByteArray encoded(int n)
{
    // The codec takes no handle, so its state is shared. It is reset here to match the start of a
    // recording, and this must not run while a recorder is active.
    lpc10init();
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        QByteArray block(kBlockBytes, '\0');
        const QByteArray pcm = speech(i);
        lpc10compress(reinterpret_cast<const unsigned char*>(pcm.constData()),
                      reinterpret_cast<unsigned char*>(block.data()));
        out += block;
    }
    return out;
}

class VoiceTest : public ::testing::Test
{
protected:
    QString file() const { return dir.filePath(QStringLiteral("rec.work")); }
    QTemporaryDir dir;
    ScriptedInput input;
};

TEST_F(VoiceTest, TheBufferAfterAStopIsStillKeptThenTheDeviceStops)
{
    ASSERT_TRUE(writeAll(file(),
                         "an older recording, longer than the new one will be........"
                         "..................................................................."
                         "........................................................"));
    VoiceRecorder recorder(input, file());
    QSignalSpy finished(&recorder, &VoiceRecorder::finished);
    ASSERT_TRUE(recorder.start());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(input.feed(speech(i)));
    // stop only asks for the end: the recorder stays active until the next buffer arrives, stores
    // that as the fourth block, then stops the device and emits finished once.
    recorder.stop();
    EXPECT_TRUE(recorder.active());
    ASSERT_TRUE(input.feed(speech(3)));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(input.isCapturing());
    EXPECT_FALSE(recorder.active());
    EXPECT_EQ(readAll(file()), encoded(4)) << "each buffer is one codec block, the file anew";
}

TEST_F(VoiceTest, ARecordingStopsByItselfAfter135BlocksAndHoldsAtMost136)
{
    VoiceRecorder recorder(input, file());
    QSignalSpy limit(&recorder, &VoiceRecorder::limitReached);
    QSignalSpy finished(&recorder, &VoiceRecorder::finished);
    ASSERT_TRUE(recorder.start());
    int fed = 0;
    // Buffer 135 reaches the limit, buffer 136 is the one still kept after a stop, and the next
    // feed finds the device stopped and returns false. The bound of 200 ends the loop if the limit
    // fails to act.
    while (fed < 200 && input.feed(speech(fed % 7)))
        ++fed;
    EXPECT_EQ(fed, 136);
    EXPECT_EQ(limit.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(readAll(file()).size(), 136 * 70);
    EXPECT_EQ(int(readBlocks(file(), 1000).size()), 136);
}

TEST_F(VoiceTest, PlaybackDecodesEveryWholeBlockOntoTheDevice)
{
    QTemporaryDir audio;
    auto devices = tv::AudioDevices::fileBacked(audio.path());
    auto output = devices->openOutput();
    ASSERT_TRUE(output);
    // Three blocks and an incomplete fourth, which is dropped.
    ASSERT_TRUE(writeAll(file(), voiceBytes(3) + QByteArray(30, 'z')));
    VoicePlayer player;
    QSignalSpy finished(&player, &VoicePlayer::finished);
    ASSERT_TRUE(player.play(*output, file()));
    // 210 bytes make three blocks of 70; the 30 bytes after them are too few for a fourth.
    EXPECT_EQ(player.queued(), 3);
    EXPECT_TRUE(player.playing());
    EXPECT_FALSE(player.play(*output, file())) << "one playback at a time";
    // Playback goes on in the event loop, which wait runs.
    ASSERT_TRUE(finished.wait(kWait));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(readAll(audio.filePath(QStringLiteral("playback.pcm"))).size(), 3 * kPcmBytes);
}

TEST_F(VoiceTest, AFileWithoutAWholeBlockPlaysNothing)
{
    QTemporaryDir audio;
    auto devices = tv::AudioDevices::fileBacked(audio.path());
    auto output = devices->openOutput();
    ASSERT_TRUE(output);
    // One byte short of a block. A file with nothing to play and a missing file give the same
    // answer: false, with the player left idle.
    ASSERT_TRUE(writeAll(file(), QByteArray(69, 'a')));
    VoicePlayer player;
    EXPECT_FALSE(player.play(*output, file()));
    EXPECT_FALSE(player.play(*output, dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(player.playing());
}

} // namespace
