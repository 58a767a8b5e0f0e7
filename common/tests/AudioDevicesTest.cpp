// The file-backed sound devices that tests and headless runs use, and the choice of devices
// by TOVERA_AUDIO.

#include "tv/AudioDevices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace
{

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper on failure; the calling test runs
// on. The file is closed, and its bytes are written out, once f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class FileAudio : public ::testing::Test
{
protected:
    QString path(const char* name) const { return dir.path() + u'/' + QLatin1String(name); }
    // Declared before devices, which is built from its path and, being destroyed first, is gone
    // before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<tv::AudioDevices> devices = tv::AudioDevices::fileBacked(dir.path());
};

TEST_F(FileAudio, CaptureLoopsOverTheFileInWholeBuffers)
{
    // The 1000-byte file is shorter than a buffer, so the first 1800 bytes are the whole file and
    // then its first 800 bytes again. The second buffer must go on at offset 800, where the byte
    // is 800 % 251 = 47; starting over at the beginning of the file would give 0.
    QByteArray pattern;
    for (int i = 0; i < 1000; ++i)
        pattern += char(i % 251);
    writeFile(path("capture.pcm"), pattern);

    auto input = devices->openInput();
    ASSERT_TRUE(input);
    QSignalSpy filled(input.get(), &tv::AudioInput::bufferFilled);
    ASSERT_TRUE(input->start());
    EXPECT_TRUE(input->isCapturing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return filled.size() >= 2; }, 3000));
    input->stop();
    const int seen = static_cast<int>(filled.size());
    const QByteArray first = filled.at(0).at(0).toByteArray();
    const QByteArray second = filled.at(1).at(0).toByteArray();
    ASSERT_EQ(first.size(), tv::audio::BufferBytes);
    ASSERT_EQ(second.size(), tv::audio::BufferBytes);
    const QByteArray looped = pattern + pattern + pattern + pattern;
    EXPECT_EQ(first, looped.left(1800));
    EXPECT_EQ(second, looped.mid(1800, 1800));

    QTest::qWait(300);
    EXPECT_EQ(filled.size(), seen) << "nothing after stop";
    EXPECT_FALSE(input->isCapturing());
}

TEST_F(FileAudio, CaptureWithoutAFileHearsSilence)
{
    auto input = devices->openInput();
    ASSERT_TRUE(input);
    QSignalSpy filled(input.get(), &tv::AudioInput::bufferFilled);
    ASSERT_TRUE(input->start());
    // wait() counts only signals that arrive while it runs, so start() has to return before the
    // first buffer is reported.
    ASSERT_TRUE(filled.wait(2000));
    EXPECT_EQ(filled.at(0).at(0).toByteArray(),
              QByteArray(tv::audio::BufferBytes, char(tv::audio::Silence)));
}

TEST_F(FileAudio, PlaybackKeepsOrderAndReportsEachBuffer)
{
    auto output = devices->openOutput();
    ASSERT_TRUE(output);
    QSignalSpy done(output.get(), &tv::AudioOutput::bufferDone);
    const QByteArray a(400, 'a'), b(800, 'b'), c(160, 'c');
    // The voice program's player thread plays while the window thread owns the device.
    std::thread player([&] {
        output->play(a);
        output->play(b);
    });
    player.join();
    output->play(c);
    // The event loop has not run since the first play(), so no buffer may have been taken off the
    // count yet.
    EXPECT_EQ(output->pending(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 3; }, 3000));
    EXPECT_EQ(output->pending(), 0);
    EXPECT_EQ(readAll(path("playback.pcm")), a + b + c);
}

TEST_F(FileAudio, ResetDropsWhatIsQueuedAndReportsIt)
{
    auto output = devices->openOutput();
    ASSERT_TRUE(output);
    QSignalSpy done(output.get(), &tv::AudioOutput::bufferDone);
    for (int i = 0; i < 4; ++i)
        output->play(QByteArray(tv::audio::BufferBytes, char('0' + i)));
    QCoreApplication::processEvents();
    output->reset();
    // reset() has to report the dropped buffers before it returns, with no event loop in between;
    // the count taken again after 300 ms shows that none is reported twice.
    EXPECT_EQ(done.size(), 4);
    EXPECT_EQ(output->pending(), 0);
    QTest::qWait(300);
    EXPECT_EQ(done.size(), 4);
    EXPECT_TRUE(readAll(path("playback.pcm")).isEmpty());
}

TEST_F(FileAudio, VolumeIsWrittenForTheTestToRead)
{
    auto output = devices->openOutput();
    ASSERT_TRUE(output);
    EXPECT_EQ(output->volume(), tv::audio::DefaultVolume);
    output->setVolume(tv::audio::volumeForSlider(10));
    // Slider step 10 becomes 10 * 256 = 2560, held in both the low and the high 16 bits, and the
    // file has it as decimal text: 167774720.
    EXPECT_EQ(readAll(path("volume")), QByteArray::number(2560u | (2560u << 16)));
}

struct MarkerRow {
    const char* name;
    const char* marker;
    bool hasInput, hasOutput, inputOpens, outputOpens;
};

// Takes its parameter through WithParamInterface, since TestWithParam would bring in a second
// ::testing::Test beside the one in FileAudio.
class FileAudioMarkers : public FileAudio, public ::testing::WithParamInterface<MarkerRow>
{
};

TEST_P(FileAudioMarkers, MarkerFilesTakeDevicesAway)
{
    const MarkerRow& row = GetParam();
    // An empty marker means no file; path("") would name the folder itself. The devices exist
    // before the marker is written, so they must look for it when asked, not when made.
    if (*row.marker)
        writeFile(path(row.marker), {});
    EXPECT_EQ(devices->hasInput(), row.hasInput);
    EXPECT_EQ(devices->hasOutput(), row.hasOutput);
    EXPECT_EQ(devices->openInput() != nullptr, row.inputOpens);
    EXPECT_EQ(devices->openOutput() != nullptr, row.outputOpens);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FileAudioMarkers,
    ::testing::Values(MarkerRow{"both_usable", "", true, true, true, true},
                      MarkerRow{"no_microphone", "no-input", false, true, false, true},
                      MarkerRow{"no_speaker", "no-output", true, false, true, false},
                      // another program records or plays: the device exists but will not open
                      MarkerRow{"microphone_busy", "input-busy", true, true, false, true},
                      MarkerRow{"speaker_busy", "output-busy", true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioChoice, EnvironmentPicksTheDevices)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("TOVERA_AUDIO");
    qputenv("TOVERA_AUDIO", "none");
    auto none = tv::AudioDevices::fromEnvironment();
    EXPECT_FALSE(none->hasInput());
    EXPECT_FALSE(none->hasOutput());
    EXPECT_EQ(none->openOutput(), nullptr);

    // The sound folder is not created here, so the volume file can appear only if the devices make
    // the folder.
    qputenv("TOVERA_AUDIO", ("file:" + dir.path() + "/sound").toLocal8Bit());
    auto file = tv::AudioDevices::fromEnvironment();
    auto output = file->openOutput();
    ASSERT_TRUE(output);
    output->setVolume(1);
    EXPECT_TRUE(QFile::exists(dir.path() + "/sound/volume"));
    qputenv("TOVERA_AUDIO", old);
}

TEST(AudioChoice, SliderMapsToBothChannels)
{
    EXPECT_EQ(tv::audio::volumeForSlider(180), tv::audio::DefaultVolume);
    EXPECT_EQ(tv::audio::volumeForSlider(0), 0u);
    EXPECT_EQ(tv::audio::volumeForSlider(255), 65280u | (65280u << 16));
    // Values above 255 are held at 255. Without that, 300 * 256 = 76800 would not fit in 16 bits
    // and the low channel would spill into the high one.
    EXPECT_EQ(tv::audio::volumeForSlider(300), tv::audio::volumeForSlider(255));
}

} // namespace
