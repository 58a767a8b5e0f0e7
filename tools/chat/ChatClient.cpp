/*
 * Places one outgoing chat call and carries single characters over it until either side ends it.
 * start() opens the socket under a time limit; onConnected() sends the caller's name, then moves
 * the traffic to a RawStream where takeOver() gives one, and otherwise stays on the socket.
 * Received bytes pass through reader_ and leave as byteReceived(). The flags connected_ and ended_
 * steer these paths: once ended_ is set, no further signal is emitted.
 */
#include "ChatClient.h"

#include "PeerCommandLine.h"
#include "tv/RawStream.h"

#include <QTcpSocket>

namespace tv::chat
{

ChatCall parseChatCommandLine(const QString& line)
{
    ChatCall call;
    if (line.isEmpty())
        return call;
    const QStringList f = tv::peer::commandFields(line, 4);
    call.peerIp = f[0].isEmpty() ? QStringLiteral("127.0.0.1") : f[0];
    call.nickname = f[1];
    call.number = f[2];
    call.peerNickname = f[3];
    return call;
}

ChatClient::ChatClient(ChatCall call, QHostAddress bindAddress, quint16 port, int connectLimitMs,
                       QObject* parent)
    : QObject(parent), call_(std::move(call)), bind_(std::move(bindAddress)), port_(port)
{
    limit_.setSingleShot(true);
    limit_.setInterval(connectLimitMs);
    connect(&limit_, &QTimer::timeout, this, &ChatClient::fail);
}

ChatClient::~ChatClient() = default;

void ChatClient::start()
{
    const QHostAddress to(call_.peerIp);
    socket_ = std::make_unique<QTcpSocket>();
    connect(socket_.get(), &QTcpSocket::connected, this, &ChatClient::onConnected);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &ChatClient::onReadyRead);
    connect(
        socket_.get(), &QTcpSocket::disconnected, this,
        [this] {
            if (connected_)
                endWith(true);
        },
        Qt::QueuedConnection);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                if (!connected_)
                    fail();
                else if (socket_->state() == QAbstractSocket::UnconnectedState)
                    endWith(error == QAbstractSocket::RemoteHostClosedError);
            });
    // Host names and IPv6 addresses are refused without a lookup. The failure is posted through
    // the event loop, so this failed() fires after start() has returned.
    if (to.isNull() || to.protocol() != QAbstractSocket::IPv4Protocol) {
        QTimer::singleShot(0, this, &ChatClient::fail);
        return;
    }
    if (bind_ != QHostAddress::Any && bind_ != QHostAddress::AnyIPv4)
        socket_->bind(bind_, 0);
    limit_.start();
    socket_->connectToHost(to, port_);
}

void ChatClient::fail()
{
    if (connected_ || ended_)
        return;
    ended_ = true;
    limit_.stop();
    if (socket_) {
        // Detached first, so that abort() cannot come back here through the socket's signals.
        socket_->disconnect(this);
        socket_->abort();
    }
    emit failed();
}

void ChatClient::onConnected()
{
    if (ended_)
        return;
    limit_.stop();
    connected_ = true;
    // Each name pair goes in a send of its own.
    const QByteArray pairs = namePairs(call_.nickname);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += kUnitSize)
        socket_->write(pairs.mid(i, kUnitSize));
    // Read from here on where a reset can be told from a hang-up.
    stream_ = RawStream::takeOver(*socket_);
    if (stream_) {
        connect(stream_.get(), &RawStream::received, this, [this](const QByteArray& bytes) {
            reader_.feed(bytes);
            ChatUnit unit;
            while (!ended_ && reader_.next(&unit))
                emit byteReceived(unit.ch);
        });
        connect(stream_.get(), &RawStream::closed, this, [this] { endWith(true); });
        connect(stream_.get(), &RawStream::failed, this, [this] { endWith(false); });
    }
    // Receivers hear connected() before the stream starts, so they are ready for its first byte. A
    // slot may call close() meanwhile, hence the second look at ended_.
    emit connected();
    if (stream_ && !ended_)
        stream_->start();
}

void ChatClient::endWith(bool inOrder)
{
    // The end of a connection can be reported by more than one signal; the first report decides
    // between closed() and receiveFailed().
    if (ended_)
        return;
    ended_ = true;
    if (inOrder)
        emit closed();
    else
        emit receiveFailed();
}

void ChatClient::onReadyRead()
{
    reader_.feed(socket_->readAll());
    ChatUnit unit;
    while (!ended_ && reader_.next(&unit))
        emit byteReceived(unit.ch);
}

void ChatClient::sendCharacter(char c)
{
    if (!connected_ || ended_)
        return;
    // unchecked: a failed send loses the character
    if (stream_)
        stream_->write(characterPair(c));
    else
        socket_->write(characterPair(c));
}

void ChatClient::close()
{
    // Set first so that nothing arriving during the shutdown is reported: closing from this side
    // emits neither closed() nor receiveFailed().
    ended_ = true;
    limit_.stop();
    if (stream_)
        stream_->close();
    if (socket_) {
        socket_->disconnect(this);
        socket_->close();
    }
}

bool ChatClient::isConnected() const
{
    return connected_ && !ended_;
}

} // namespace tv::chat
