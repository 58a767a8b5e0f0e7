/*
 * Records a short voice message for the collected recipients and takes in messages from others;
 * busy_ is shared with calls, so a message and a call exclude each other. Recording fills
 * outgoing_ within a time and a block limit, and onPublicSent() cleans up after delivery. An
 * incoming message first fills incoming_ and is played only if it arrived complete.
 */
#include "CallEngine.h"

#include "PublicStreams.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace tv::voice
{

namespace
{
constexpr int kPublicLimitMs = 15000;
// A public recording holds at most 15 seconds of whole capture buffers.
constexpr int kPublicBlocks = 15000 / 225;
} // namespace

// ---- public voice

void CallEngine::startPublicRecording()
{
    if (busy_ || !voicesAllowed_ || !publicAllowed_) {
        // While a send is running the list stays; onPublicSent() clears it.
        if (!publicSending_)
            recipients_.clear();
        return;
    }
    busy_ = true;
    outgoing_.reset();
    if (!audio_.openInput()) {
        recipients_.clear();
        busy_ = false;
        return;
    }
    publicMode_ = true;
    audio_.setEcho(false);
    // 15000 / 225 gives 66 in integer division, so the block limit is 66; the timer bounds the
    // recording as well.
    audio_.setBlockLimit(kPublicBlocks);
    publicTimer_.start(kPublicLimitMs);
    if (!audio_.startCapture()) {
        publicTimer_.stop();
        audio_.closeInput();
        recipients_.clear();
        publicMode_ = false;
        busy_ = false;
    }
    emit stateChanged();
}

void CallEngine::stopPublicRecording()
{
    if (!publicMode_ || publicSending_)
        return;
    publicTimer_.stop();
    audio_.stopCapture();
}

void CallEngine::onPublicSent()
{
    // Read before the sender is destroyed.
    if (publicSender_)
        lastDelivered_ = publicSender_->delivered();
    publicSender_.reset();
    audio_.setBlockLimit(0);
    audio_.closeInput();
    if (!closing_)
        recipients_.clear();
    publicMode_ = false;
    publicSending_ = false;
    busy_ = false;
    emit stateChanged();
    checkClosing();
}

void CallEngine::onPublicConnection()
{
    while (publicListener_ && publicListener_->hasPendingConnections()) {
        QTcpSocket* socket = publicListener_->nextPendingConnection();
        // A pending socket is a child of the listener and would die with it when
        // togglePublicVoices() closes the listener.
        socket->setParent(this);
        if (busy_ || closing_) {
            socket->write("f");
            socket->flush();
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        busy_ = true;
        publicReceiving_ = true;
        socket->disconnect(this);
        publicReceiver_ = std::make_unique<PublicReceiver>(socket, incoming_, this, nullptr);
        // Set before start(), so the end cannot come unnoticed.
        publicReceiver_->setEnded([this] { onPublicReceived(); });
        publicReceiver_->start();
        emit stateChanged();
    }
}

void CallEngine::onPublicReceived()
{
    const bool complete = publicReceiver_ && publicReceiver_->complete();
    publicReceiver_.reset();
    publicReceiving_ = false;
    if (complete && !closing_) {
        publicMode_ = true;
        // The message is played only now that all of it has arrived; the end of playback
        // clears busy.
        if (!audio_.playRingThenClose()) {
            // No playback means no playbackFinished signal, so busy_ is cleared here.
            busy_ = false;
            publicMode_ = false;
        }
    } else {
        busy_ = false;
        publicMode_ = false;
    }
    emit stateChanged();
    checkClosing();
}

} // namespace tv::voice
