#pragma once
// Playing a voice message: every block of the file decoded into 1800 samples and queued on
// the playback device at once; finished follows when the device has played the last one.

#include <QObject>
#include <QString>

namespace tv
{
class AudioOutput;
}

namespace tv::messages
{

class VoicePlayer : public QObject
{
    Q_OBJECT
public:
    // The most blocks played from one file (the size the collection accepts).
    static constexpr int kMaxPlayBlocks = 1024 * 1024 / 70;

    explicit VoicePlayer(QObject* parent = nullptr);

    // Decodes and queues the file on `output` (open, outliving the playback); false when the
    // file holds no whole block or the device refuses, and nothing plays.
    bool play(AudioOutput& output, const QString& path);
    bool playing() const { return pending_ > 0; }
    // Blocks queued by the last play().
    int queued() const { return queued_; }

signals:
    void finished();

private:
    void done();

    AudioOutput* output_ = nullptr;
    int pending_ = 0;
    int queued_ = 0;
};

} // namespace tv::messages
