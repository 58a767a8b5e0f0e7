/*
 * Encodes the microphone's buffers into the voice file, driven by the bufferFilled signal. start()
 * opens the way for take(), stop() only marks the end, and take() stops the device once it has
 * kept one more buffer.
 */
#include "VoiceRecorder.h"

#include "Tv_EncDec.h"
#include "VoiceFile.h"
#include "tv/AudioDevices.h"

namespace tv::messages
{

VoiceRecorder::VoiceRecorder(AudioInput& input, QString path, QObject* parent)
    : QObject(parent), input_(input), path_(std::move(path))
{
    connect(&input_, &AudioInput::bufferFilled, this, &VoiceRecorder::take);
}

bool VoiceRecorder::start()
{
    if (state_ != State::Idle)
        return false;
    lpc10init();
    blocks_ = 0;
    if (!input_.start())
        return false;
    state_ = State::Recording;
    return true;
}

void VoiceRecorder::stop()
{
    if (state_ == State::Recording)
        state_ = State::Stopping;
}

void VoiceRecorder::take(const QByteArray& samples)
{
    if (state_ == State::Idle || samples.size() != kPcmBytes)
        return;
    QByteArray block(kBlockBytes, '\0');
    lpc10compress(reinterpret_cast<const unsigned char*>(samples.constData()),
                  reinterpret_cast<unsigned char*>(block.data()));
    appendBlock(path_, block, blocks_ == 0);
    ++blocks_;
    emit blockWritten(blocks_);
    if (state_ == State::Stopping) {
        input_.stop();
        state_ = State::Idle;
        emit finished();
    } else if (blocks_ == kMaxBlocks) {
        // Block 135 only changes the state; the next buffer becomes block 136 and takes the
        // Stopping branch above. blockWritten has gone out before limitReached.
        state_ = State::Stopping;
        emit limitReached();
    }
}

} // namespace tv::messages
