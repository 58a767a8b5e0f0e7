// The Qt Multimedia devices against a private PulseAudio daemon: what the source is fed is
// captured, what is played comes out of the sink. Qt keeps one connection to the sound
// server per process, so each test needs a process of its own (as ctest runs them).

#include "PulseDaemon.h"
#include "tv/AudioDevices.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace
{

// A loud square wave, easy to tell from silence and from any conversion noise.
QByteArray tone(int bytes)
{
    QByteArray t(bytes, 0);
    for (int i = 0; i < bytes; ++i)
        t[i] = char((i / 8) % 2 ? 208 : 48);
    return t;
}

int loudSamples(const QByteArray& pcm)
{
    int n = 0;
    for (char c : pcm)
        n += std::abs(static_cast<unsigned char>(c) - 128) > 60 ? 1 : 0;
    return n;
}

class QtAudio : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(pulse.running()) << pulse.log().toStdString(); }
    tvtest::PulseDaemon pulse;
};

TEST_F(QtAudio, CaptureHearsTheSource)
{
    auto devices = tv::AudioDevices::qtMultimedia();
    ASSERT_TRUE(devices->hasInput());
    auto input = devices->openInput();
    ASSERT_TRUE(input);
    QSignalSpy filled(input.get(), &tv::AudioInput::bufferFilled);
    ASSERT_TRUE(input->start());
    const QByteArray fed = tone(4 * tv::audio::BufferBytes);
    // Silence first, so the capture stream is running when the tone comes.
    ASSERT_TRUE(pulse.feed(QByteArray(tv::audio::BufferBytes, char(128)) + fed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return filled.size() >= 4; }, 10000));
    QByteArray heard;
    for (const auto& args : filled) {
        const QByteArray buffer = args.at(0).toByteArray();
        ASSERT_EQ(buffer.size(), tv::audio::BufferBytes);
        heard += buffer;
    }
    input->stop();
    EXPECT_GE(loudSamples(heard), 2 * tv::audio::BufferBytes) << "the tone was captured";
}

TEST_F(QtAudio, PlaybackReachesTheSink)
{
    auto devices = tv::AudioDevices::qtMultimedia();
    ASSERT_TRUE(devices->hasOutput());
    auto output = devices->openOutput();
    ASSERT_TRUE(output);
    output->setVolume(0xffffu | (0xffffu << 16));
    QSignalSpy done(output.get(), &tv::AudioOutput::bufferDone);
    output->play(tone(tv::audio::BufferBytes));
    output->play(tone(tv::audio::BufferBytes));
    QByteArray sunk;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sunk += pulse.drain();
            return done.size() == 2 && loudSamples(sunk) >= tv::audio::BufferBytes;
        },
        10000))
        << done.size() << " buffers reported, " << loudSamples(sunk) << " loud samples of "
        << sunk.size();
    EXPECT_EQ(output->pending(), 0);
}

} // namespace
