// The receiving side of winbus: one local server per window name.
#include "tv/Winbus.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

namespace tv
{

namespace
{

constexpr int ProbeMs = 500;
// A peer that opened a connection and then sends nothing holds up the peers behind it for
// at most this long.
constexpr int IdlePeerMs = 2000;
// What a connection may hold unread; beyond it the kernel makes the sender wait.
constexpr qint64 PeerReadBuffer = 4 * winbus::MaxFrame;

QString lockPath(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return name + QStringLiteral(".lock");
    return QDir::tempPath() + u'/' + name + QStringLiteral(".lock");
}

bool answers(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool up = probe.waitForConnected(ProbeMs);
    probe.abort();
    return up;
}

} // namespace

struct WinbusEndpoint::Peer {
    explicit Peer(QLocalSocket* s) : socket(s) {}
    ~Peer()
    {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    QLocalSocket* socket;
    QByteArray buffer;
};

WinbusEndpoint::WinbusEndpoint(const QString& cls, const QString& title, QObject* parent,
                               Instances instances)
    : QObject(parent), cls_(cls), title_(title), instances_(instances), idle_(new QTimer(this))
{
    idle_->setSingleShot(true);
    idle_->setInterval(IdlePeerMs);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (!peers_.empty()) {
            dropHead();
            pump();
        }
    });
}

WinbusEndpoint::~WinbusEndpoint() = default;

bool WinbusEndpoint::listen()
{
    if (isListening())
        return true;
    // Claiming a name: if someone answers under it, the window exists and we stay out;
    // else any socket file there was left by a program that died, and we take its place.
    // The lock keeps two programs starting at the same moment from both taking it.
    auto claim = [this](const QString& name) -> std::unique_ptr<QLocalServer> {
        if (name.isEmpty())
            return {};
        QLockFile lock(lockPath(name));
        if (!lock.tryLock(2000))
            return {};
        if (answers(name))
            return {};
        QLocalServer::removeServer(name);
        auto server = std::make_unique<QLocalServer>();
        if (!server->listen(name))
            return {};
        QLocalServer* raw = server.get();
        connect(raw, &QLocalServer::newConnection, this, [this, raw] { acceptPending(raw); });
        return server;
    };
    // A window that stands beside the single window of its class never holds the class
    // name alone: that stays for the single one.
    if (instances_ != Instances::Beside || !title_.isEmpty())
        server_ = claim(winbus::serverName(cls_, title_));
    if (instances_ == Instances::One) {
        if (!server_)
            return false;
        // also on a numbered place, so that a message to every window of the class reaches
        // it beside the several-at-once windows of the class (none free: found by name only)
        for (int place = 1; place <= winbus::MaxInstances && !place_; ++place)
            place_ = claim(winbus::placeName(cls_, place));
    } else {
        // the class name may be held by an earlier window of the class; a title may not
        if (!server_ && !title_.isEmpty())
            return false;
        for (int place = 1; place <= winbus::MaxInstances && !place_; ++place)
            place_ = claim(winbus::placeName(cls_, place));
        if (!place_) {
            server_.reset();
            return false;
        }
    }
    if (!title_.isEmpty() && instances_ != Instances::Beside)
        alias_ = claim(winbus::serverName(cls_));
    return true;
}

bool WinbusEndpoint::isListening() const
{
    return (server_ && server_->isListening()) || (place_ && place_->isListening());
}

void WinbusEndpoint::close()
{
    server_.reset();
    alias_.reset();
    place_.reset();
    peers_.clear();
    inbox_.clear();
    idle_->stop();
}

void WinbusEndpoint::setVisibilityProvider(std::function<bool()> provider)
{
    visible_ = std::move(provider);
}

void WinbusEndpoint::acceptPending(QLocalServer* server)
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        // The server owns its sockets; ours must outlive a closed server until dropped.
        socket->setParent(this);
        socket->setReadBufferSize(PeerReadBuffer);
        connect(socket, &QLocalSocket::readyRead, this, &WinbusEndpoint::pump);
        connect(socket, &QLocalSocket::disconnected, this, &WinbusEndpoint::pump);
        peers_.push_back(std::make_unique<Peer>(socket));
        if (peers_.size() == 1)
            idle_->start();
    }
    pump();
}

void WinbusEndpoint::dropHead()
{
    peers_.pop_front();
    if (!peers_.empty())
        idle_->start();
    else
        idle_->stop();
}

// Connections are served strictly in the order they were accepted, each to its end, so
// the messages of one sender (one connection each) keep their order. Reading never runs a
// slot: messages go to the inbox and are delivered from the event loop, one per turn. A slot
// may open a modal dialog (a nested event loop that reads and frees connections) or close or
// delete the endpoint; no socket is then in the middle of one of its own signals.
void WinbusEndpoint::pump()
{
    while (!peers_.empty()) {
        Peer* head = peers_.front().get();
        const QByteArray fresh = head->socket->readAll();
        if (!fresh.isEmpty()) {
            head->buffer += fresh;
            idle_->start();
        }
        const winbus::Decoded d = winbus::decode(head->buffer);
        if (d.status == winbus::DecodeStatus::Oversized) {
            dropHead(); // the rest of that stream cannot be framed any more
            continue;
        }
        if (d.status == winbus::DecodeStatus::NeedMore) {
            const bool ended = head->socket->state() == QLocalSocket::UnconnectedState &&
                               head->socket->bytesAvailable() == 0;
            if (!ended)
                return; // wait for more of the head
            dropHead();
            continue;
        }
        head->buffer.remove(0, d.consumed);
        if (d.status != winbus::DecodeStatus::Ok)
            continue; // a frame that makes no sense is skipped
        if (d.message.kind == winbus::Kind::QueryVisible) {
            // answered at once, as a window's visibility is read without waiting in its queue
            const bool shown = visible_ ? visible_() : true;
            head->socket->write(winbus::encode({winbus::Kind::Answer, 0, {}, shown, {}}));
            head->socket->flush();
            continue;
        }
        inbox_.push_back(d.message);
        scheduleDelivery();
    }
}

void WinbusEndpoint::scheduleDelivery()
{
    if (deliveryPending_ || inbox_.empty())
        return;
    deliveryPending_ = true;
    QMetaObject::invokeMethod(this, &WinbusEndpoint::deliverNext, Qt::QueuedConnection);
}

void WinbusEndpoint::deliverNext()
{
    deliveryPending_ = false;
    if (inbox_.empty())
        return;
    const winbus::Message message = inbox_.front();
    inbox_.pop_front();
    // The next one is due even while this one's slot runs a loop of its own.
    scheduleDelivery();
    deliver(message);
}

bool WinbusEndpoint::deliver(const winbus::Message& message)
{
    using winbus::Kind;
    switch (message.kind) {
    case Kind::Command:
        emit command(message.id);
        return true;
    case Kind::SetText:
        emit textSet(message.id, message.text);
        return true;
    case Kind::AddString:
        emit stringAdded(message.id, message.text);
        return true;
    case Kind::Close:
        emit closeRequested();
        return true;
    case Kind::Destroy:
        emit destroyRequested();
        return true;
    case Kind::Geometry:
        // A window is never made empty or turned inside out by another program.
        if (message.rect.width() <= 0 || message.rect.height() <= 0)
            return false;
        emit geometryRequested(message.rect);
        return true;
    case Kind::QueryVisible:
    case Kind::Answer:
        return false; // answered while reading; answers go to senders, never to an endpoint
    }
    return false;
}

} // namespace tv
