/*
 * Accepts connections and feeds each one's bytes to the handler until it gives a verdict other
 * than NeedMore. A socket's entry in connections_ marks it as live, so code looks it up again
 * after calls that may have removed it. Sockets, handler and idle timer share one event loop, so a
 * handler that blocks holds up the others.
 */
#include "TcpService.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

namespace tvs
{

TcpService::TcpService(QString name, ConnectionLimits limits, Handler handler, QObject* parent)
    : QObject(parent), name_(std::move(name)), limits_(limits), handler_(std::move(handler)),
      server_(new QTcpServer(this))
{
    clock_.start();
    server_->setProxy(QNetworkProxy::NoProxy);
    // Qt stops accepting while this many connections wait; 30 is its own default, kept as the
    // minimum.
    server_->setMaxPendingConnections(qMax(30, limits_.maxConnections));
    connect(server_, &QTcpServer::newConnection, this, &TcpService::onNewConnection);
    // One re-armed timer per endpoint scans out silent connections.
    idleScan_.setInterval(qBound(20, limits_.idleTimeoutMs / 4, 1000));
    connect(&idleScan_, &QTimer::timeout, this, &TcpService::scanIdle);
}

TcpService::~TcpService()
{
    close();
}

bool TcpService::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!server_->listen(address, port)) {
        if (error)
            *error = QStringLiteral("%1 server cannot listen on %2:%3: %4")
                         .arg(name_, address.toString())
                         .arg(port)
                         .arg(server_->errorString());
        return false;
    }
    idleScan_.start();
    return true;
}

void TcpService::close()
{
    idleScan_.stop();
    server_->close();
    // The keys are copied because the map is emptied before the sockets are aborted.
    const auto sockets = connections_.keys();
    connections_.clear();
    for (QTcpSocket* s : sockets) {
        // Must come before abort(), which can emit disconnected and would run the cleanup below a
        // second time.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

quint16 TcpService::port() const
{
    return server_->serverPort();
}

void TcpService::finish(QTcpSocket* socket, const QByteArray& answer)
{
    // Covers a client that left before a late answer, and a second finish() on a closing socket.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (!answer.isEmpty())
        socket->write(answer);
    // Qt closes the socket only after the written bytes have gone out.
    socket->disconnectFromHost();
}

void TcpService::onNewConnection()
{
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        if (connections_.size() >= limits_.maxConnections) {
            s->abort();
            s->deleteLater();
            emit connectionDropped(QStringLiteral("too many connections"));
            continue;
        }
        connections_.insert(s, State{{}, clock_.elapsed(), false});
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        // Sending counts as activity, so a slow client fetching a long answer isn't cut off as
        // silent.
        connect(s, &QTcpSocket::bytesWritten, this, [this, s] {
            auto it = connections_.find(s);
            if (it != connections_.end())
                it->lastActivity = clock_.elapsed();
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            connections_.remove(s);
            s->deleteLater();
        });
        // remove() succeeds only for whoever comes first, so this and the disconnected handler
        // don't both act.
        connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError) {
            if (s->state() == QAbstractSocket::UnconnectedState && connections_.remove(s))
                s->deleteLater();
        });
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // signal.
        if (s->bytesAvailable() > 0)
            onReadyRead(s);
    }
}

void TcpService::onReadyRead(QTcpSocket* socket)
{
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    it->lastActivity = clock_.elapsed();
    if (it->answered) {
        socket->readAll(); // what follows the request (zero padding) is not used
        return;
    }
    // One byte more than fits is read to detect excess. With 1000 of 1024 bytes held, up to 25 are
    // read: 1024 in total passes, 1025 is dropped.
    const qint64 room = limits_.maxBufferBytes - it->buffer.size();
    it->buffer += socket->read(qMax<qint64>(room, 0) + 1);
    if (it->buffer.size() > limits_.maxBufferBytes) {
        drop(socket, QStringLiteral("over-long request"));
        return;
    }
    const Verdict v = handler_(socket, it->buffer);
    it = connections_.find(socket); // the handler may have closed it
    if (it == connections_.end())
        return;
    // Pending counts as answered too: the handler isn't called again for this connection.
    if (v != Verdict::NeedMore) {
        it->answered = true;
        it->buffer.clear();
        socket->readAll();
    } else if (socket->bytesAvailable() > 0) {
        onReadyRead(socket);
    }
}

void TcpService::drop(QTcpSocket* socket, const QString& reason)
{
    connections_.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    emit connectionDropped(reason);
}

// Silent sockets are collected first because drop() changes the map being walked. The timer runs
// at a quarter of the timeout, within 20 to 1000 ms: 10000 gives 1000, 200 gives 50. Pending
// connections are included, so a late answer must come within the timeout.
void TcpService::scanIdle()
{
    const qint64 now = clock_.elapsed();
    QList<QTcpSocket*> silent;
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it)
        if (now - it->lastActivity > limits_.idleTimeoutMs)
            silent.append(it.key());
    for (QTcpSocket* s : silent)
        drop(s, QStringLiteral("idle connection timed out"));
}

} // namespace tvs
