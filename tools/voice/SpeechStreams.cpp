#include "SpeechStreams.h"

#include "VoiceAudio.h"
#include "VoicePacket.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>

namespace tv::voice
{

namespace
{
// A peer that takes nothing for this long is taken as gone.
constexpr int kWriteLimitMs = 10000;
// How often a waiting receiver looks at its stop flag.
constexpr int kPollMs = 100;
// What a receive connection may hold unread: 16 packets.
constexpr qint64 kReadBufferBytes = 16 * PacketBytes;
// How often a player whose device is full looks whether a buffer has been played.
constexpr int kFullPollMs = 50;
} // namespace

SpeechStream::SpeechStream(QObject* context, std::function<void()> ended)
    : context_(context), ended_(std::move(ended))
{
}

SpeechStream::~SpeechStream()
{
    // run() is virtual and uses derived members, so each derived destructor joins first. After a
    // successful join no thread is left and this call returns at once.
    join(15000);
}

bool SpeechStream::start()
{
    thread_.reset(QThread::create([this] {
        run();
        running_ = false;
        if (context_ && ended_)
            QMetaObject::invokeMethod(context_, ended_, Qt::QueuedConnection);
    }));
    // The order matters: the socket must be moved by the thread that still owns it, and running_
    // must be true before the launch, or a thread that ends at once could have its false
    // overwritten.
    adopt(thread_.get());
    running_ = true;
    thread_->start();
    return true;
}

bool SpeechStream::join(int msTimeout)
{
    stop();
    if (!thread_)
        return true;
    // On a timeout the thread object is kept, so a later join() can wait for it again.
    if (!thread_->wait(QDeadlineTimer(msTimeout)))
        return false;
    thread_.reset();
    return true;
}

// ---- sender

SpeechSender::SpeechSender(QTcpSocket* connection, BlockRing& ring, QObject* context,
                           std::function<void()> ended)
    : SpeechStream(context, std::move(ended)), socket_(connection), ring_(ring)
{
}

SpeechSender::~SpeechSender()
{
    join(15000);
}

void SpeechSender::adopt(QThread* thread)
{
    // Qt refuses to move an object that has a parent to another thread.
    socket_->setParent(nullptr);
    socket_->moveToThread(thread);
}

void SpeechSender::run()
{
    auto send = [this](const QByteArray& packet) {
        if (socket_->state() != QAbstractSocket::ConnectedState)
            return false;
        socket_->write(packet);
        while (socket_->bytesToWrite() > 0)
            if (!socket_->waitForBytesWritten(kWriteLimitMs))
                return false;
        return true;
    };
    QByteArray pending;
    bool alive = true;
    for (;;) {
        // A stop is acted on only at the bottom of the loop, so blocks already in the ring are
        // still read once more.
        const bool stopping = wakeup_.wait(std::chrono::milliseconds(500));
        unsigned char block[BlockRing::BlockBytes];
        while (alive && ring_.read(block)) {
            pending.append(reinterpret_cast<const char*>(block), BlockRing::BlockBytes);
            if (pending.size() == PacketBytes) {
                // After a failed send the loop keeps turning until stop(), but reads and sends
                // nothing more.
                alive = send(pending);
                pending.clear();
            }
        }
        // Looked at after the ring is drained, so blocks written before flush() are included. With
        // 9 blocks, one packet has gone and the remaining 140 bytes get 350 zero bytes. The
        // exchange makes each request count once.
        if (flush_.exchange(false) && !pending.isEmpty()) {
            if (alive)
                alive = send(packetOf(pending));
            pending.clear();
        }
        if (stopping)
            break;
    }
    if (alive)
        send(endPacket());
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->waitForDisconnected(1000);
    delete socket_;
    socket_ = nullptr;
}

// ---- receiver

SpeechReceiver::SpeechReceiver(QTcpSocket* connection, BlockRing& ring,
                               std::function<void()> arrived, QObject* context,
                               std::function<void()> ended)
    : SpeechStream(context, std::move(ended)), socket_(connection), ring_(ring),
      arrived_(std::move(arrived))
{
}

SpeechReceiver::~SpeechReceiver()
{
    join(15000);
}

void SpeechReceiver::adopt(QThread* thread)
{
    socket_->setParent(nullptr);
    socket_->moveToThread(thread);
}

void SpeechReceiver::run()
{
    // What the socket holds for us is bounded: a peer that sends faster than we take it is
    // held back by the connection itself instead of piling up in memory.
    socket_->setReadBufferSize(kReadBufferBytes);
    // Packets are cut from the stream as it comes, however the network splits it.
    QByteArray buffer;
    while (!wakeup_.stopped()) {
        if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(kPollMs)) {
            if (socket_->state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        buffer += socket_->readAll();
        bool end = false;
        qsizetype at = 0;
        for (; buffer.size() - at >= PacketBytes; at += PacketBytes) {
            const char* packet = buffer.constData() + at;
            if (isEndPacket(QByteArray::fromRawData(packet, PacketBytes))) {
                end = true;
                break;
            }
            for (int i = 0; i < BlocksPerPacket; ++i)
                ring_.write(reinterpret_cast<const unsigned char*>(packet) +
                            i * BlockRing::BlockBytes);
            if (arrived_)
                arrived_();
        }
        buffer.remove(0, at);
        if (end)
            break;
    }
    socket_->abort();
    delete socket_;
    socket_ = nullptr;
}

// ---- player

SpeechPlayer::SpeechPlayer(BlockRing& ring, VoiceAudio& audio, const std::atomic<bool>& hold,
                           QObject* context, std::function<void()> ended)
    : SpeechStream(context, std::move(ended)), ring_(ring), audio_(audio), hold_(hold)
{
}

SpeechPlayer::~SpeechPlayer()
{
    join(15000);
}

void SpeechPlayer::run()
{
    for (;;) {
        const bool stopping = wakeup_.wait(std::chrono::milliseconds(500));
        if (stopping)
            break;
        unsigned char block[BlockRing::BlockBytes];
        while (!hold_ && !wakeup_.stopped() && ring_.readable()) {
            if (audio_.queued() >= kQueuedBuffers) {
                // The device is full: drop the oldest of what waits, look again shortly.
                ring_.keepNewest(kWaitingBlocks);
                if (wakeup_.wait(std::chrono::milliseconds(kFullPollMs)))
                    return;
                continue;
            }
            if (ring_.read(block))
                audio_.playBlock(block);
        }
    }
}

} // namespace tv::voice
