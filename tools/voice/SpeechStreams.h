#pragma once
// The three threads of a call: the sender (outgoing ring -> send connection), the receiver
// (receive connection -> incoming ring) and the player (incoming ring -> speaker).
//
// Each runs in a thread of its own for the length of a call. The window thread starts them,
// wakes them and tells them to stop; each reports its end to its `context` object's thread
// through `ended`. A connection handed to a stream moves to the stream's thread.

#include "BlockRing.h"
#include "Wakeup.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

class QTcpSocket;
class QThread;

namespace tv::voice
{

class VoiceAudio;

class SpeechStream
{
public:
    virtual ~SpeechStream(); // stops and joins
    SpeechStream(const SpeechStream&) = delete;
    SpeechStream& operator=(const SpeechStream&) = delete;

    // What runs on the context's thread once the stream has ended (set before start()).
    void setEnded(std::function<void()> ended) { ended_ = std::move(ended); }
    bool start();
    void wake() { wakeup_.wake(); }
    void stop() { wakeup_.stop(); }
    bool running() const { return running_; }
    // Waits for the thread to end (bounded: streams give up on a stuck peer).
    bool join(int msTimeout);

protected:
    SpeechStream(QObject* context, std::function<void()> ended);
    virtual void run() = 0;
    // Hands the stream's connection to its thread before it starts.
    virtual void adopt(QThread*) {}
    Wakeup wakeup_;

private:
    QPointer<QObject> context_;
    std::function<void()> ended_;
    std::unique_ptr<QThread> thread_;
    std::atomic<bool> running_{false};
};

// Sends a packet after every seventh block; flush() sends what is left, zero-padded; on stop
// the end packet goes out and the connection is closed.
class SpeechSender final : public SpeechStream
{
public:
    SpeechSender(QTcpSocket* connection, BlockRing& ring, QObject* context,
                 std::function<void()> ended);
    ~SpeechSender() override;
    void flush()
    {
        flush_ = true;
        wake();
    }

private:
    void run() override;
    void adopt(QThread* thread) override;
    QTcpSocket* socket_;
    BlockRing& ring_;
    std::atomic<bool> flush_{false};
};

// Reads whole packets into the incoming ring and wakes the player. Ends on the end packet
// or when the connection closes; endedByPeer() tells which.
class SpeechReceiver final : public SpeechStream
{
public:
    SpeechReceiver(QTcpSocket* connection, BlockRing& ring, std::function<void()> arrived,
                   QObject* context, std::function<void()> ended);
    ~SpeechReceiver() override;

private:
    void run() override;
    void adopt(QThread* thread) override;
    QTcpSocket* socket_;
    BlockRing& ring_;
    std::function<void()> arrived_;
};

// Plays the incoming ring whenever woken, unless the echo test holds it.
//
// Speech queued for the speaker is bounded, whatever the peer sends: at most kQueuedBuffers
// decoded buffers (9 x 225 ms, about 2 s, 16 kB) wait on the device. Blocks that arrive while
// the device is full stay in the incoming ring undecoded, and of those only the newest
// kWaitingBlocks (one packet, 1.6 s) are kept: older ones are dropped unplayed, so a peer that
// sends faster than real time costs fixed memory and at most about 3.6 s of delay.
class SpeechPlayer final : public SpeechStream
{
public:
    static constexpr int kQueuedBuffers = 9;
    static constexpr int kWaitingBlocks = 7;

    SpeechPlayer(BlockRing& ring, VoiceAudio& audio, const std::atomic<bool>& hold,
                 QObject* context, std::function<void()> ended);
    ~SpeechPlayer() override;

private:
    void run() override;
    BlockRing& ring_;
    VoiceAudio& audio_;
    const std::atomic<bool>& hold_;
};

} // namespace tv::voice
