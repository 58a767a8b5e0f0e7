/*
 * Carries a recorded voice message over TCP in lockstep, with a thread at each end. The sending
 * side connects to one recipient at a time, waits for the greeting byte, then cuts the ring's
 * blocks into packets and holds each next packet back until the last is acknowledged. The
 * receiving side refills its ring from those packets and acknowledges them once their blocks are
 * written. Waits for incoming data run in 100 ms steps so that stop() is noticed during them.
 */
#include "PublicStreams.h"

#include "VoicePacket.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

namespace tv::voice
{

namespace
{
constexpr int kConnectLimitMs = 10000;
constexpr int kReplyLimitMs = 10000;
constexpr int kSilenceLimitMs = 30000;
constexpr int kPollMs = 100;

// Waits for `socket` to be readable, looking at `stopped` between short waits.
bool waitReadable(QTcpSocket& socket, int limitMs, const Wakeup& wakeup)
{
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesAvailable() == 0) {
        if (wakeup.stopped() || clock.elapsed() >= limitMs)
            return false;
        // A failed wait alone may just mean that 100 ms passed; it ends the wait early only when
        // the connection is gone too. Bytes that arrived before the close still count, because the
        // loop condition looks at them first.
        if (!socket.waitForReadyRead(kPollMs) && socket.state() != QAbstractSocket::ConnectedState)
            return false;
    }
    return true;
}

bool writeAll(QTcpSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(kReplyLimitMs))
            return false;
    return true;
}
} // namespace

PublicSender::PublicSender(QStringList recipients, BlockRing& ring, QHostAddress bind, quint16 port,
                           QObject* context, std::function<void()> ended)
    : SpeechStream(context, std::move(ended)), recipients_(std::move(recipients)), ring_(ring),
      bind_(std::move(bind)), port_(port)
{
}

PublicSender::~PublicSender()
{
    // Joined here, not left to the base class, because run() uses this class's members, which are
    // gone by the time the base destructor runs.
    join(15000);
}

void PublicSender::run()
{
    for (const QString& ip : recipients_) {
        if (wakeup_.stopped())
            break;
        // sendTo() reads the ring until it yields nothing more, so without the rewind a second
        // recipient would start where the first one stopped.
        ring_.rewind();
        if (sendTo(ip))
            ++delivered_;
    }
}

bool PublicSender::sendTo(const QString& ip)
{
    QHostAddress address;
    if (!address.setAddress(ip.trimmed()))
        return false;
    QTcpSocket socket;
    if (!bind_.isNull() && bind_ != QHostAddress::Any)
        socket.bind(bind_);
    socket.connectToHost(address, port_);
    QElapsedTimer clock;
    clock.start();
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (wakeup_.stopped() || clock.elapsed() >= kConnectLimitMs ||
            socket.state() == QAbstractSocket::UnconnectedState)
            return false;
        socket.waitForConnected(kPollMs);
    }
    // Zero stands for a timeout, a lost connection or a stop; it matches neither of the expected
    // bytes, so callers need one comparison.
    auto reply = [&]() -> char {
        if (!waitReadable(socket, kReplyLimitMs, wakeup_))
            return 0;
        char c = 0;
        return socket.getChar(&c) ? c : 0;
    };
    if (reply() != 'k')
        return false;

    QByteArray pending;
    unsigned char block[BlockRing::BlockBytes];
    while (ring_.read(block)) {
        pending.append(reinterpret_cast<const char*>(block), BlockRing::BlockBytes);
        if (pending.size() < PacketBytes)
            continue;
        if (!writeAll(socket, pending) || reply() != 'a')
            return false;
        pending.clear();
    }
    // With 9 blocks, 7 went out as one packet and 140 bytes remain; they travel padded to 490 and
    // need their own acknowledgement.
    if (!pending.isEmpty() && (!writeAll(socket, packetOf(pending)) || reply() != 'a'))
        return false;
    const bool taken = writeAll(socket, endPacket()) && reply() == 'a';
    socket.disconnectFromHost();
    return taken;
}

PublicReceiver::PublicReceiver(QTcpSocket* connection, BlockRing& ring, QObject* context,
                               std::function<void()> ended)
    : SpeechStream(context, std::move(ended)), socket_(connection), ring_(ring)
{
}

PublicReceiver::~PublicReceiver()
{
    join(15000);
}

void PublicReceiver::adopt(QThread* thread)
{
    socket_->setParent(nullptr);
    socket_->moveToThread(thread);
}

void PublicReceiver::run()
{
    ring_.reset();
    QByteArray buffer;
    if (writeAll(*socket_, "k")) {
        for (;;) {
            // Reached on silence, a dropped connection or stop(). complete_ stays false, though
            // blocks of earlier packets are already in the ring.
            if (!waitReadable(*socket_, kSilenceLimitMs, wakeup_)) {
                writeAll(*socket_, "w");
                break;
            }
            buffer += socket_->readAll();
            bool end = false;
            while (buffer.size() >= PacketBytes) {
                const QByteArray packet = buffer.left(PacketBytes);
                buffer.remove(0, PacketBytes);
                if (isEndPacket(packet)) {
                    end = true;
                    break;
                }
                for (int i = 0; i < BlocksPerPacket; ++i)
                    ring_.write(reinterpret_cast<const unsigned char*>(packet.constData()) +
                                i * BlockRing::BlockBytes);
                writeAll(*socket_, "a");
            }
            if (end) {
                writeAll(*socket_, "a");
                // Set before run() returns, hence before the ended callback is posted, so that
                // callback can rely on complete().
                complete_ = true;
                break;
            }
        }
    }
    socket_->disconnectFromHost();
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->waitForDisconnected(1000);
    delete socket_;
    socket_ = nullptr;
}

} // namespace tv::voice
