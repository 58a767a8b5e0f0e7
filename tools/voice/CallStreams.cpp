/*
 * Ties the speech threads of a call to the call's state. startStreams() hands a send and a receive
 * connection to three streams joined by two rings, and each stream reports its end to a handler
 * here that drops it. A hang-up stops just the sender; the receiver runs on until the peer's audio
 * ends, then its handler stops the player, whose own handler clears the busy state. Talk button
 * and echo test share one capture, and onCaptureFinished() decides what its end means: sending a
 * public message, closing the test or flushing speech.
 */
#include "CallEngine.h"

#include "PublicStreams.h"

#include <QTcpSocket>

namespace tv::voice
{

// ---- the speech streams of a call

bool CallEngine::startStreams(QTcpSocket* send, QTcpSocket* receive)
{
    if (!send || !receive)
        return false;
    outgoing_.reset();
    incoming_.reset();
    // The streams use these sockets from their own threads, so the engine's slots are cut off
    // before the handover.
    send->disconnect(this);
    receive->disconnect(this);
    sendSocket_ = nullptr;
    receiveSocket_ = nullptr;

    sender_ = std::make_unique<SpeechSender>(send, outgoing_, this, nullptr);
    SpeechStream* s = sender_.get();
    // The handler needs the stream's own address, known only once it is built, to tell this stream
    // from a later one.
    sender_->setEnded([this, s] { onSenderEnded(s); });
    player_ = std::make_unique<SpeechPlayer>(incoming_, audio_, audio_.echoFlag(), this, nullptr);
    SpeechStream* p = player_.get();
    player_->setEnded([this, p] { onPlayerEnded(p); });
    // The receiver calls wake() through this raw pointer from its own thread, so the player has to
    // be built first.
    SpeechPlayer* player = player_.get();
    receiver_ = std::make_unique<SpeechReceiver>(
        receive, incoming_, [player] { player->wake(); }, this, nullptr);
    SpeechStream* r = receiver_.get();
    receiver_->setEnded([this, r] { onReceiverEnded(r); });
    return sender_->start() && player_->start() && receiver_->start();
}

void CallEngine::retire(std::unique_ptr<SpeechStream> stream)
{
    if (!stream)
        return;
    stream->stop();
    // Destroying a running stream joins its thread and could block here for up to 15 s. Such a
    // stream is parked in retiring_ until its ended handler erases it.
    if (!stream->running()) {
        stream.reset();
        return;
    }
    retiring_.push_back(std::move(stream));
}

void CallEngine::stopStreams()
{
    retire(std::move(sender_));
    retire(std::move(receiver_));
    retire(std::move(player_));
}

// ---- hang-up and the end of the streams

void CallEngine::hangUp()
{
    if (!connected_)
        return;
    emit visibilityRequested(false);
    connected_ = false;
    audio_.stopCapture();
    if (sender_)
        sender_->stop(); // it sends its end packet
    sendControl("e");
    count_ = 0;
    echoOn_ = echoLabelStop_ = false;
    audio_.setEcho(false);
    peerIp_.clear();
    emit stateChanged();
}

void CallEngine::onSenderEnded(SpeechStream* stream)
{
    // A retired sender may report after a new call has begun; it must not close the new call's
    // input. The pointer is compared and not followed, as retire() may already have destroyed the
    // stream.
    if (stream == sender_.get()) {
        sender_.reset();
        audio_.closeInput();
    }
    std::erase_if(retiring_, [stream](const auto& s) { return s.get() == stream; });
    checkClosing();
}

void CallEngine::onReceiverEnded(SpeechStream* stream)
{
    if (stream == receiver_.get()) {
        receiver_.reset();
        // The peer's audio has ended: ours ends with it.
        if (sender_)
            sender_->stop();
        if (player_)
            player_->stop();
        connected_ = false;
        setTitle(CallTexts::idleTitle());
        emit visibilityRequested(false);
        emit stateChanged();
    }
    std::erase_if(retiring_, [stream](const auto& s) { return s.get() == stream; });
    checkClosing();
}

void CallEngine::onPlayerEnded(SpeechStream* stream)
{
    if (stream == player_.get()) {
        player_.reset();
        audio_.closeOutput();
        busy_ = false;
        connected_ = false;
        role_ = Role::None;
        count_ = 0;
        emit stateChanged();
    }
    std::erase_if(retiring_, [stream](const auto& s) { return s.get() == stream; });
    checkClosing();
}

// ---- talking and the echo test

void CallEngine::talkPressed()
{
    if (!connected_ || !micUsable_ || echoOn_)
        return;
    if (!audio_.startCapture())
        return;
    setTitle(QStringLiteral("Transmitting..."));
    emit stateChanged();
}

void CallEngine::talkReleased()
{
    // The echo test runs on the same capture, so releasing the button must not end it.
    if (echoOn_)
        return;
    audio_.stopCapture();
    emit stateChanged();
}

void CallEngine::toggleEcho()
{
    if (!connected_)
        return;
    if (!echoOn_) {
        echoLabelStop_ = true;
        if (micUsable_ && !audio_.capturing()) {
            echoOn_ = true;
            // Set before capture starts, so that the first buffer already goes to the speaker and
            // not into the outgoing ring.
            audio_.setEcho(true);
            if (audio_.startCapture())
                setTitle(QStringLiteral("Testing Echo..."));
            else
                echoOn_ = false, audio_.setEcho(false);
        }
    } else {
        echoLabelStop_ = false;
        echoOn_ = false;
        echoEnding_ = true; // the echo flag holds until the last buffer has been played
        audio_.stopCapture();
    }
    emit stateChanged();
}

void CallEngine::onCaptureFinished()
{
    if (publicMode_ && !publicSending_ && busy_ && !publicReceiving_) {
        publicSending_ = true;
        publicSender_ = std::make_unique<PublicSender>(recipients_, outgoing_, bind_,
                                                       ports_.publicVoice, this, nullptr);
        publicSender_->setEnded([this] { onPublicSent(); });
        publicSender_->start();
        return;
    }
    if (echoEnding_) {
        echoEnding_ = false;
        audio_.setEcho(false);
        if (player_)
            player_->wake(); // what arrived during the test
    } else if (sender_) {
        // The last block is in the ring by now. After 9 blocks, 7 have filled a packet and flush()
        // sends the other 2, padded.
        sender_->flush();
    }
    if (connected_)
        setTitle(CallTexts::connectedTo(peerNick_));
    emit stateChanged();
}

} // namespace tv::voice
