/*
 * Decodes a voice file and queues it on an AudioOutput, then counts its bufferDone signals until
 * finished. pending_ ties this together: play() raises it per buffer, done() lowers it, and a new
 * play() is refused until it is zero.
 */
#include "VoicePlayer.h"

#include "Tv_EncDec.h"
#include "VoiceFile.h"
#include "tv/AudioDevices.h"

namespace tv::messages
{

VoicePlayer::VoicePlayer(QObject* parent) : QObject(parent)
{
}

bool VoicePlayer::play(AudioOutput& output, const QString& path)
{
    if (pending_ > 0)
        return false;
    const std::vector<QByteArray> blocks = readBlocks(path, kMaxPlayBlocks);
    queued_ = 0;
    if (blocks.empty())
        return false;
    if (output_ != &output) {
        if (output_)
            disconnect(output_, nullptr, this, nullptr);
        output_ = &output;
        connect(output_, &AudioOutput::bufferDone, this, &VoicePlayer::done);
        // A destroyed device reports no more buffers. Without clearing the count, playing() would
        // stay true and later calls of play() would be refused.
        connect(output_, &QObject::destroyed, this, [this] {
            output_ = nullptr;
            pending_ = 0;
        });
    }
    lpc10init();
    for (const QByteArray& block : blocks) {
        QByteArray samples(kPcmBytes, '\0');
        lpc10decompress(reinterpret_cast<const unsigned char*>(block.constData()),
                        reinterpret_cast<unsigned char*>(samples.data()));
        // Counted first: a device may report a buffer done before play() returns.
        ++pending_;
        if (!output.play(samples)) {
            --pending_;
            break;
        }
        ++queued_;
    }
    return queued_ > 0;
}

void VoicePlayer::done()
{
    if (pending_ <= 0)
        return;
    if (--pending_ == 0)
        emit finished();
}

} // namespace tv::messages
