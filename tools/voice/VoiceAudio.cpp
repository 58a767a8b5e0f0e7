/*
 * Moves sound between the devices and the two block rings. A filled input buffer goes through
 * onBuffer() to handle(), which encodes it into the outgoing ring or, in the echo test, plays it
 * at once. Blocks from the incoming ring are decoded by playBlock(), called by the player thread
 * in a call and by playRingThenClose() for a whole message. outputLock_ guards the output pointer
 * shared by these threads and is not recursive, so no method may call another that locks while
 * holding it.
 */
#include "VoiceAudio.h"

#include "Tv_EncDec.h"

namespace tv::voice
{

VoiceAudio::VoiceAudio(AudioDevices& devices, BlockRing& outgoing, BlockRing& incoming,
                       QObject* parent)
    : QObject(parent), devices_(devices), outgoing_(outgoing), incoming_(incoming)
{
}

VoiceAudio::~VoiceAudio()
{
    closeInput();
    closeOutput();
}

bool VoiceAudio::openInput()
{
    if (input_)
        return true;
    input_ = devices_.openInput();
    if (!input_)
        return false;
    connect(input_.get(), &AudioInput::bufferFilled, this, &VoiceAudio::onBuffer);
    return true;
}

void VoiceAudio::closeInput()
{
    capturing_ = false;
    stopping_ = false;
    finished_ = true;
    input_.reset();
}

bool VoiceAudio::openOutput()
{
    std::lock_guard guard(outputLock_);
    if (output_)
        return true;
    output_ = devices_.openOutput();
    if (!output_)
        return false;
    output_->setVolume(volume_);
    connect(output_.get(), &AudioOutput::bufferDone, this, [this] {
        // The count is zero during a call, so only playRingThenClose() leads to a close here: with
        // 3 buffers queued, the third bufferDone closes the output.
        if (publicQueued_ > 0 && --publicQueued_ == 0) {
            closeOutput();
            emit playbackFinished();
        }
    });
    return true;
}

void VoiceAudio::closeOutput()
{
    std::unique_ptr<AudioOutput> gone;
    {
        std::lock_guard guard(outputLock_);
        // Once moved out under the lock, playBlock() finds no output and returns false, and the
        // device is torn down without holding up the player.
        gone = std::move(output_);
    }
    publicQueued_ = 0;
    if (gone) {
        gone->disconnect(this);
        // This is the device's own reset(), not the pointer's; the object is destroyed when `gone`
        // goes out of scope.
        gone->reset();
    }
}

bool VoiceAudio::outputOpen() const
{
    std::lock_guard guard(outputLock_);
    return output_ != nullptr;
}

bool VoiceAudio::startCapture()
{
    if (!input_)
        return false;
    // If a stop is still pending, a new start falls through and cancels it: the device keeps
    // running, the block count restarts, and no captureFinished() comes in between.
    if (capturing_ && !stopping_)
        return true;
    if (!input_->isCapturing() && !input_->start())
        return false;
    capturing_ = true;
    stopping_ = false;
    finished_ = false;
    captured_ = 0;
    return true;
}

void VoiceAudio::stopCapture()
{
    if (capturing_)
        stopping_ = true;
}

void VoiceAudio::onBuffer(const QByteArray& samples)
{
    if (!capturing_)
        return;
    // Handled before the stop is looked at, so the end of the speech is kept.
    handle(samples);
    if (!stopping_)
        return;
    // The buffer that was under way when the talk button came up has been handled.
    capturing_ = false;
    stopping_ = false;
    finished_ = true;
    if (input_)
        input_->stop();
    emit captureFinished();
}

void VoiceAudio::handle(const QByteArray& samples)
{
    if (samples.size() != audio::BufferBytes)
        return;
    if (echo_) {
        std::lock_guard guard(outputLock_);
        if (output_)
            output_->play(samples);
        return;
    }
    // With a limit of 3, the fourth buffer finds captured_ at 3 and is dropped; the capture itself
    // goes on until stopCapture().
    if (limit_ > 0 && captured_ >= limit_)
        return;
    ++captured_;
    unsigned char block[BlockRing::BlockBytes];
    lpc10compress(reinterpret_cast<const unsigned char*>(samples.constData()), block);
    outgoing_.write(block);
    emit blockCaptured();
}

bool VoiceAudio::playBlock(const unsigned char* block)
{
    QByteArray pcm(audio::BufferBytes, char(audio::Silence));
    // Decoded before the lock is taken, so the window thread does not wait for the codec.
    lpc10decompress(block, reinterpret_cast<unsigned char*>(pcm.data()));
    std::lock_guard guard(outputLock_);
    return output_ && output_->play(pcm);
}

int VoiceAudio::queued() const
{
    std::lock_guard guard(outputLock_);
    return output_ ? output_->pending() : 0;
}

bool VoiceAudio::playRingThenClose()
{
    if (!openOutput())
        return false;
    unsigned char block[BlockRing::BlockBytes];
    int queued = 0;
    // Only buffers the speaker accepted are counted, as only those can report bufferDone.
    while (incoming_.read(block))
        queued += playBlock(block) ? 1 : 0;
    if (queued == 0) {
        closeOutput();
        return false;
    }
    publicQueued_ = queued;
    return true;
}

void VoiceAudio::applySlider(int position)
{
    // The device volume changes only while the speaker is open, as a mixer would show it.
    std::lock_guard guard(outputLock_);
    if (!output_)
        return;
    volume_ = audio::volumeForSlider(position);
    output_->setVolume(volume_);
}

void VoiceAudio::restoreVolume()
{
    volume_ = audio::DefaultVolume;
    // outputOpen() has released the lock again before the guard below takes it.
    if (outputOpen()) {
        std::lock_guard guard(outputLock_);
        output_->setVolume(volume_);
        return;
    }
    if (auto output = devices_.openOutput())
        output->setVolume(volume_);
}

} // namespace tv::voice
