/*
 * Receives the peers' datagrams: each listener owns one UDP socket, drains it when it becomes
 * readable, parses what it read and emits a signal for well-formed input. A null socket_ means not
 * running, which is also the state after a failed bind, so starting can be tried again.
 */
#include "PeerListeners.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace tv::peer
{

namespace
{

std::unique_ptr<QUdpSocket> bindUdp(const QHostAddress& address, quint16 port)
{
    auto s = std::make_unique<QUdpSocket>();
    // No address sharing: a second listener on the same address and port must fail.
    if (!s->bind(address, port, QAbstractSocket::DontShareAddress))
        return nullptr;
    return s;
}

// Reads one datagram the way a buffer of `max` bytes takes it; the excess is dropped.
QByteArray readOne(QUdpSocket& s, int max, QHostAddress* sender)
{
    // The excess of a longer datagram is discarded by readDatagram and does not turn up in the
    // next read. An empty result stands for both an error and a datagram without bytes.
    QByteArray buf(max, '\0');
    const qint64 n = s.readDatagram(buf.data(), max, sender);
    if (n <= 0)
        return {};
    buf.truncate(n);
    return buf;
}

} // namespace

ChatRoomListener::ChatRoomListener(QHostAddress bindAddress, quint16 port, QObject* parent)
    : QObject(parent), bindAddress_(std::move(bindAddress)), port_(port)
{
}

// Defined here because the unique_ptr needs the complete QUdpSocket to delete it, and the header
// only declares that class.
ChatRoomListener::~ChatRoomListener() = default;

bool ChatRoomListener::start()
{
    if (socket_)
        return true;
    socket_ = bindUdp(bindAddress_, port_);
    if (!socket_)
        return false;
    connect(socket_.get(), &QUdpSocket::readyRead, this, &ChatRoomListener::readPending);
    return true;
}

void ChatRoomListener::stop()
{
    socket_.reset();
}

bool ChatRoomListener::isRunning() const
{
    return socket_ != nullptr;
}

void ChatRoomListener::readPending()
{
    // All waiting datagrams are read, since readyRead is not repeated while one is left unread.
    // socket_ is tested on every turn because a slot connected to lineReceived may call stop().
    while (socket_ && socket_->hasPendingDatagrams()) {
        QHostAddress sender;
        const QByteArray d = readOne(*socket_, kChatRoomReadMax, &sender);
        if (d.isEmpty())
            continue;
        if (const auto text = parseChatRoomDatagram(d))
            emit lineReceived(*text, ipv4Text(sender));
    }
}

SiteListener::SiteListener(QHostAddress bindAddress, quint16 port, QObject* parent)
    : QObject(parent), bindAddress_(std::move(bindAddress)), port_(port)
{
}

SiteListener::~SiteListener() = default;

bool SiteListener::enable(bool on)
{
    // Closing the socket also discards datagrams still queued in it, so they do not appear after
    // the next enable(true).
    if (!on) {
        socket_.reset();
        return false;
    }
    if (socket_)
        return true;
    socket_ = bindUdp(bindAddress_, port_);
    if (!socket_)
        return false;
    connect(socket_.get(), &QUdpSocket::readyRead, this, &SiteListener::readPending);
    return true;
}

bool SiteListener::isRunning() const
{
    return socket_ != nullptr;
}

void SiteListener::readPending()
{
    while (socket_ && socket_->hasPendingDatagrams()) {
        QHostAddress sender;
        const QByteArray d = readOne(*socket_, kSiteReadMax, &sender);
        if (d.isEmpty())
            continue;
        if (const auto site = parseSiteDatagram(d))
            emit siteReceived(siteAddress(*site, ipv4Text(sender)));
    }
}

} // namespace tv::peer
