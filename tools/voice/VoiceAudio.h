#pragma once
// The audio side of the voice program: capture into codec blocks for the outgoing ring,
// the echo test, playback of blocks from the incoming ring, and the output volume.
//
// Lives on the window thread. playBlock() is what the player thread calls; it is safe
// against the window thread closing the output at the same time.

#include "BlockRing.h"
#include "tv/AudioDevices.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tv::voice
{

class VoiceAudio : public QObject
{
    Q_OBJECT
public:
    VoiceAudio(AudioDevices& devices, BlockRing& outgoing, BlockRing& incoming,
               QObject* parent = nullptr);
    ~VoiceAudio() override;

    bool openInput();
    void closeInput();
    bool inputOpen() const { return input_ != nullptr; }
    bool openOutput();
    void closeOutput();
    bool outputOpen() const;

    // Capture into the outgoing ring (or, with the echo test on, straight to the speaker).
    // False when the input is not open or will not start.
    bool startCapture();
    // Capturing goes on until the buffer under way is full: it is still handled, then the
    // device stops and captureFinished() follows.
    void stopCapture();
    bool capturing() const { return capturing_; }
    bool captureDone() const { return finished_; }

    void setEcho(bool on) { echo_ = on; }
    bool echo() const { return echo_; }
    // Set while the echo test runs: the player leaves incoming blocks in the ring.
    const std::atomic<bool>& echoFlag() const { return echo_; }
    // At most this many blocks per capture go into the ring (0: no limit).
    void setBlockLimit(int blocks) { limit_ = blocks; }

    // Player thread: decodes one block and queues it on the speaker. False without speaker.
    bool playBlock(const unsigned char* block);
    // Decoded buffers queued on the speaker and not yet played. Any thread.
    int queued() const;
    // Window thread: decodes everything readable in the incoming ring and plays it; then
    // playbackFinished() once the speaker has played the last of it, and the output is closed.
    // False when there was nothing to play or no speaker.
    bool playRingThenClose();

    // Slider position 0..255 applied to the open output (both channels p * 256).
    void applySlider(int position);
    // Opens the output once more and sets the default volume (when the program ends).
    void restoreVolume();
    std::uint32_t volume() const { return volume_; }

signals:
    void blockCaptured();
    void captureFinished();
    void playbackFinished();

private:
    void onBuffer(const QByteArray& samples);
    void handle(const QByteArray& samples);

    AudioDevices& devices_;
    BlockRing& outgoing_;
    BlockRing& incoming_;
    std::unique_ptr<AudioInput> input_;
    mutable std::mutex outputLock_;
    std::unique_ptr<AudioOutput> output_;
    bool capturing_ = false;
    bool stopping_ = false;
    bool finished_ = true;
    std::atomic<bool> echo_{false};
    int publicQueued_ = 0;
    int limit_ = 0;
    int captured_ = 0;
    std::uint32_t volume_ = audio::DefaultVolume;
};

} // namespace tv::voice
