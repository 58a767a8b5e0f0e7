#pragma once
// Recording a voice message: each 1800-sample buffer the microphone hands over is encoded into
// one 70-byte block and appended to the voice file. After a stop (the user's, or by itself
// once 135 blocks are written) the next buffer that comes back is still kept, then the
// device stops: a message holds at most 136 blocks.

#include <QObject>
#include <QString>

namespace tv
{
class AudioInput;
}

namespace tv::messages
{

class VoiceRecorder : public QObject
{
    Q_OBJECT
public:
    // `input` is an open capture device that outlives the recorder's use of it.
    VoiceRecorder(AudioInput& input, QString path, QObject* parent = nullptr);

    // Starts a new recording (the file starts anew with its first block); false when the
    // device refuses.
    bool start();
    // Asks for the stop: the next buffer is the last one kept.
    void stop();
    // Capturing, before or after a stop until the last buffer came back.
    bool active() const { return state_ != State::Idle; }
    bool recording() const { return state_ == State::Recording; }
    int blocks() const { return blocks_; }

signals:
    // One more block is in the file.
    void blockWritten(int blocks);
    // The 135th block is written: the recording stopped by itself.
    void limitReached();
    // The last buffer is kept and the device stopped.
    void finished();

private:
    void take(const QByteArray& samples);

    enum class State { Idle, Recording, Stopping };
    AudioInput& input_;
    QString path_;
    State state_ = State::Idle;
    int blocks_ = 0;
};

} // namespace tv::messages
