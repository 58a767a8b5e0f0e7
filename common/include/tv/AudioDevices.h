#pragma once
// The sound devices of the voice programs: one capture device and one playback device, both
// unsigned 8-bit PCM, 8000 samples per second, mono (128 is silence).
//
// AudioDevices::fromEnvironment() picks the implementation from TOVERA_AUDIO:
//   unset or "qt"    the machine's default devices through Qt Multimedia (PulseAudio on
//                    Linux, so PULSE_SERVER selects a daemon);
//   "none"           no capture and no playback device at all;
//   "file:<folder>"  devices backed by files in <folder> (tests and headless runs):
//                      capture.pcm   what the microphone hears, read from the start in a
//                                    loop at real-time pace; silence when missing or empty;
//                      playback.pcm  everything played is appended here, at real-time pace;
//                      volume        the playback volume as a decimal number (see below);
//                      no-input, no-output    when present the device does not exist;
//                      input-busy, output-busy when present opening the device fails.
//
// Capture hands over whole buffers of BufferBytes (225 ms). Playback takes buffers of any
// length and reports each one back when it has been played. Volumes are the two 16-bit
// channel levels in one number: left in the low word, right in the high word.
//
// An input or output object belongs to the thread that opened it (its signals arrive there);
// AudioOutput::play may be called from any thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace tv
{

namespace audio
{
inline constexpr int SampleRate = 8000;
inline constexpr int BufferBytes = 1800; // one capture buffer, one codec block's samples
inline constexpr int CaptureBuffers = 4; // buffers queued to the capture device
inline constexpr unsigned char Silence = 128;
inline constexpr std::uint32_t DefaultVolume = 46080u | (46080u << 16); // 180 of 255
inline constexpr int DefaultSliderPosition = 180;

// The device volume for a slider position 0..255: p * 256 on both channels.
constexpr std::uint32_t volumeForSlider(int position)
{
    const std::uint32_t p =
        static_cast<std::uint32_t>(position < 0 ? 0 : (position > 255 ? 255 : position));
    return (p * 256u) | ((p * 256u) << 16);
}
} // namespace audio

// An open capture device. Nothing is captured until start().
class AudioInput : public QObject
{
    Q_OBJECT
public:
    ~AudioInput() override = default;
    // Starts capturing; false when the device refuses.
    virtual bool start() = 0;
    // Stops at once; a partly filled buffer is dropped. start() may follow.
    virtual void stop() = 0;
    virtual bool isCapturing() const = 0;

signals:
    // Exactly audio::BufferBytes samples.
    void bufferFilled(const QByteArray& samples);
};

// An open playback device.
class AudioOutput : public QObject
{
    Q_OBJECT
public:
    ~AudioOutput() override = default;
    // Queues samples behind those already queued. Any thread. False when the device failed.
    virtual bool play(const QByteArray& samples) = 0;
    // Drops everything queued; each dropped buffer is still reported by bufferDone.
    virtual void reset() = 0;
    // Buffers queued and not yet reported back. Any thread.
    virtual int pending() const = 0;
    virtual void setVolume(std::uint32_t volume) = 0;
    virtual std::uint32_t volume() const = 0;

signals:
    // One buffer given to play() has been played (or dropped by reset()).
    void bufferDone();
};

class AudioDevices
{
public:
    virtual ~AudioDevices() = default;

    virtual bool hasInput() const = 0;
    virtual bool hasOutput() const = 0;
    // Null when the device is missing or cannot be opened (another program holds it).
    virtual std::unique_ptr<AudioInput> openInput() = 0;
    virtual std::unique_ptr<AudioOutput> openOutput() = 0;

    // The implementation that TOVERA_AUDIO names (see above).
    static std::unique_ptr<AudioDevices> fromEnvironment();
    // Devices backed by files in `folder` (created when missing).
    static std::unique_ptr<AudioDevices> fileBacked(const QString& folder);
    static std::unique_ptr<AudioDevices> qtMultimedia();
    static std::unique_ptr<AudioDevices> none();
};

} // namespace tv
