/*
 * Sends request buffers to one host in the order they were queued, each over its own TCP
 * connection. A request stays at the front of the queue until its bytes are written; then its
 * socket is retired, requestDone(true) goes out and the next one starts. A socket error, a failed
 * bind or the timeout drops all that is still queued, with one requestDone(false) per request,
 * while clear() drops without a signal. As long as socket_ is set a request is under way, and
 * queue() just appends.
 */
#include "EditorRequestQueue.h"

namespace tv::editor
{

namespace
{
// A server that keeps a finished connection open is left after this long.
constexpr int kDrainLimitMs = 10000;
} // namespace

EditorRequestQueue::EditorRequestQueue(QString host, quint16 port, QHostAddress bindAddress,
                                       QObject* parent)
    : QObject(parent), host_(std::move(host)), port_(port), bind_(std::move(bindAddress))
{
    timer_.setInterval(kDefaultTimeoutMs);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &EditorRequestQueue::dropAll);
}

EditorRequestQueue::~EditorRequestQueue()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void EditorRequestQueue::queue(const QByteArray& buffer)
{
    queue_.push_back(buffer);
    // A request added to a busy queue must not extend the time of the one being sent.
    if (!timer_.isActive())
        timer_.start();
    if (!socket_)
        startNext();
}

void EditorRequestQueue::clear()
{
    queue_.clear();
    timer_.stop();
    // Disconnecting first keeps the signals of the abort out of this object. The socket is deleted
    // later because clear() can run inside one of its own signals.
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_.release()->deleteLater();
    }
}

void EditorRequestQueue::startNext()
{
    if (queue_.empty()) {
        timer_.stop();
        return;
    }
    timer_.start(); // each request has the whole time
    socket_ = std::make_unique<QTcpSocket>();
    connect(socket_.get(), &QTcpSocket::connected, this, &EditorRequestQueue::onConnected);
    connect(socket_.get(), &QTcpSocket::bytesWritten, this, &EditorRequestQueue::onBytesWritten);
    connect(socket_.get(), &QTcpSocket::errorOccurred, this, &EditorRequestQueue::onError);
    if (!bind_.isNull() && bind_ != QHostAddress(QHostAddress::AnyIPv4) && !socket_->bind(bind_)) {
        // Reported from the event loop, like every other failure.
        QMetaObject::invokeMethod(this, &EditorRequestQueue::dropAll, Qt::QueuedConnection);
        return;
    }
    socket_->connectToHost(host_, port_, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void EditorRequestQueue::onConnected()
{
    const QByteArray& buffer = queue_.front();
    toWrite_ = buffer.size();
    if (socket_->write(buffer) != buffer.size())
        dropAll();
}

void EditorRequestQueue::onBytesWritten()
{
    // Partial writes signal too, so the request counts as sent once the socket has nothing left to
    // write.
    if (!socket_ || socket_->bytesToWrite() > 0 || toWrite_ == 0)
        return;
    toWrite_ = 0;
    queue_.pop_front();
    retire();
    emit requestDone(true);
    // A slot on requestDone may have queued a request, which has then already started a socket.
    if (!socket_)
        startNext();
}

void EditorRequestQueue::onError()
{
    // The server closing after the request counts as the normal end and is handled by
    // retire(); anything before that drops the queue.
    dropAll();
}

void EditorRequestQueue::dropAll()
{
    // Counted first because clear() empties the queue: three waiting requests give three false
    // signals.
    const size_t dropped = queue_.size();
    clear();
    for (size_t i = 0; i < dropped; ++i)
        emit requestDone(false);
}

void EditorRequestQueue::retire()
{
    // From here the socket manages its own end: it is the context of the lambdas and the timer, so
    // they go with it and do not need this queue.
    QTcpSocket* s = socket_.release();
    s->disconnect(this);
    connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QTcpSocket::errorOccurred, s, &QObject::deleteLater);
    QTimer::singleShot(kDrainLimitMs, s, [s] {
        s->abort();
        s->deleteLater();
    });
}

} // namespace tv::editor
