/*
 * Carries one recorded message over TCP in lockstep: the receiver greets with "k", and the sender
 * then waits for an "a" after each packet before it sends the next. The sender replays the same
 * ring for one recipient after another, while the receiver cuts the byte stream back into packets
 * and blocks for its own ring. Both run blocking loops on their own threads and look at the stop
 * flag between short waits. The receiver talks through a Channel, which hides whether a QTcpSocket
 * or a bare descriptor carries the connection.
 */
#include "PublicStreams.h"

#include "VoicePacket.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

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
    // Bytes already buffered count as readable even if the peer has closed since, so the last data
    // before a close is not lost.
    while (socket.bytesAvailable() == 0) {
        if (wakeup.stopped() || clock.elapsed() >= limitMs)
            return false;
        // A false return can mean just that this 100 ms slice ran out; only the socket's state
        // shows a real close.
        if (!socket.waitForReadyRead(kPollMs) && socket.state() != QAbstractSocket::ConnectedState)
            return false;
    }
    return true;
}

bool writeAll(QTcpSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    // The 10 s limit applies to each wait for progress, not to the whole write, and the stop flag
    // is not looked at here.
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
    // run() uses this class's members, so the thread has to end here: by the time the base
    // destructor joins, they are gone.
    join(15000);
}

void PublicSender::run()
{
    for (const QString& ip : recipients_) {
        if (wakeup_.stopped())
            break;
        // Each recipient gets the recording from its first block, however far the previous one
        // got.
        ring_.rewind();
        if (sendTo(ip))
            ++delivered_;
    }
}

bool PublicSender::sendTo(const QString& ip)
{
    QHostAddress address;
    // Accepts numeric addresses only; a host name is not looked up, and the recipient is skipped.
    if (!address.setAddress(ip.trimmed()))
        return false;
    // Created in the sending thread, which is the one that uses it. Its destructor closes the
    // connection on every early return.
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
    // Timeout, stop and close all come back as 0, which matches neither "k" nor "a", so the
    // callers need one comparison.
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
    // With 17 blocks, two packets of 7 go out here, the remaining 3 go padded below, and then the
    // end packet: four "a" replies after the "k". An empty ring sends the end packet alone.
    while (ring_.read(block)) {
        pending.append(reinterpret_cast<const char*>(block), BlockRing::BlockBytes);
        if (pending.size() < PacketBytes)
            continue;
        if (!writeAll(socket, pending) || reply() != 'a')
            return false;
        pending.clear();
    }
    if (!pending.isEmpty() && (!writeAll(socket, packetOf(pending)) || reply() != 'a'))
        return false;
    // The message counts as delivered only when the end packet itself is answered; earlier replies
    // are not enough.
    const bool taken = writeAll(socket, endPacket()) && reply() == 'a';
    socket.disconnectFromHost();
    return taken;
}

// A QTcpSocket closes its connection as soon as it reads the peer's close, so it could not
// answer a sender that closes right after a packet cut short. Where the system allows, the
// connection is taken over from the socket and read and written through the system's calls:
// the peer's close ends only its half, and "w" still goes back. Elsewhere the socket stays.
class PublicReceiver::Channel
{
public:
    enum class Read { Data, Closed, Silent };

    virtual ~Channel() = default;
    // Appends what arrives within `limitMs`; Silent also when the stream is told to stop.
    virtual Read read(QByteArray& into, int limitMs, const Wakeup& wakeup) = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    virtual void adopt(QThread*) {}
};

namespace
{

// The fallback that keeps the QTcpSocket and owns it. It is destroyed at the end of run(), so the
// socket is deleted on the thread it was moved to.
class SocketChannel final : public PublicReceiver::Channel
{
public:
    explicit SocketChannel(QTcpSocket* socket) : socket_(socket) {}
    ~SocketChannel() override
    {
        socket_->disconnectFromHost();
        if (socket_->state() != QAbstractSocket::UnconnectedState)
            socket_->waitForDisconnected(1000);
        delete socket_;
    }
    Read read(QByteArray& into, int limitMs, const Wakeup& wakeup) override
    {
        // The wait fails alike on a stop, a timeout and a close; the state afterwards separates
        // Silent from Closed.
        if (!waitReadable(*socket_, limitMs, wakeup))
            return socket_->state() == QAbstractSocket::ConnectedState ? Read::Silent
                                                                       : Read::Closed;
        into += socket_->readAll();
        return Read::Data;
    }
    bool write(const QByteArray& bytes) override { return writeAll(*socket_, bytes); }
    void adopt(QThread* thread) override
    {
        // Qt refuses to move an object that has a parent to another thread.
        socket_->setParent(nullptr);
        socket_->moveToThread(thread);
    }

private:
    QTcpSocket* socket_;
};

#ifndef Q_OS_WIN
// Reads and writes a non-blocking descriptor that it owns. It needs no adopt(), since a descriptor
// belongs to no thread.
class DescriptorChannel final : public PublicReceiver::Channel
{
public:
    DescriptorChannel(int fd, QByteArray early) : fd_(fd), early_(std::move(early)) {}
    ~DescriptorChannel() override
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
    }
    Read read(QByteArray& into, int limitMs, const Wakeup& wakeup) override
    {
        // These bytes had left the system's buffer before the descriptor was taken over, so they
        // have to come before anything recv() returns.
        if (!early_.isEmpty()) {
            into += std::exchange(early_, {});
            return Read::Data;
        }
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (wakeup.stopped() || clock.elapsed() >= limitMs)
                return Read::Silent;
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, kPollMs);
            if (ready < 0 && errno != EINTR)
                return Read::Closed;
            if (ready <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                into.append(buffer, n);
                return Read::Data;
            }
            // Zero means the peer has closed its sending half; write() may still get an answer
            // through.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return Read::Closed;
        }
    }
    bool write(const QByteArray& bytes) override
    {
        qsizetype sent = 0;
        QElapsedTimer clock;
        clock.start();
        // One send() may take only part of the bytes, so `sent` marks where the next begins. The
        // stop flag is not consulted, which lets the "w" still go out after a stop. MSG_NOSIGNAL
        // turns a broken connection into an error return instead of a SIGPIPE.
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (clock.elapsed() >= kReplyLimitMs)
                return false;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, kPollMs);
        }
        return true;
    }

private:
    int fd_;
    QByteArray early_;
};
#endif

// Takes ownership of the socket, which may already be deleted on return. Without a usable
// duplicate descriptor the socket itself is kept.
std::unique_ptr<PublicReceiver::Channel> channelFor(QTcpSocket* socket)
{
#ifndef Q_OS_WIN
    // Unsent bytes would be lost in the abort() below, so a socket that still holds some is not
    // taken over.
    if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0) {
        const int fd = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            // Has to come before abort(), which discards the socket's read buffer.
            QByteArray early = socket->readAll();
            // Closing the socket closes only its own descriptor; the connection stays on ours.
            {
                // Keeps the abort from reaching slots as a disconnect. The inner scope ends the
                // blocker before the socket is deleted, as its destructor touches the socket.
                const QSignalBlocker quiet(socket);
                socket->abort();
            }
            delete socket;
            return std::make_unique<DescriptorChannel>(fd, std::move(early));
        }
    }
#endif
    return std::make_unique<SocketChannel>(socket);
}

} // namespace

PublicReceiver::PublicReceiver(QTcpSocket* connection, BlockRing& ring, QObject* context,
                               std::function<void()> ended)
    : SpeechStream(context, std::move(ended)), channel_(channelFor(connection)), ring_(ring)
{
}

PublicReceiver::~PublicReceiver()
{
    join(15000);
}

void PublicReceiver::adopt(QThread* thread)
{
    channel_->adopt(thread);
}

void PublicReceiver::run()
{
    ring_.reset();
    QByteArray buffer;
    if (channel_->write("k")) {
        for (;;) {
            // The 30 s restart with each arrival, so they limit a pause and not the whole message.
            // A stop also ends up here, as Silent.
            if (channel_->read(buffer, kSilenceLimitMs, wakeup_) != Channel::Read::Data) {
                // Silence, a close or a failure, whatever part of a packet came: refused.
                channel_->write("w");
                break;
            }
            bool end = false;
            // One read may bring several packets or part of one; two and a half packets give two
            // rounds, and the half waits in `buffer` for more.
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
                channel_->write("a");
            }
            if (end) {
                channel_->write("a");
                complete_ = true;
                break;
            }
        }
    }
    // Done here and not in the destructor, so the connection is closed on this thread before the
    // end is reported.
    channel_.reset(); // closes the connection
}

} // namespace tv::voice
