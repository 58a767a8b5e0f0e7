/*
 * Queues outgoing datagrams and writes them from one UDP socket without holding up the event loop.
 * send appends to the queue and starts a timer, whose timeouts run drainSlice until the queue is
 * empty; flush works through the same queue in one blocking call. Both take from the front through
 * sendOne, so datagrams leave in the order they were queued.
 */
#include "DatagramSender.h"

#include <QNetworkProxy>
#include <QUdpSocket>

namespace tvs
{

namespace
{
constexpr int kSlice = 256; // datagrams per turn of the event loop
}

DatagramSender::DatagramSender(QObject* parent) : QObject(parent), socket_(new QUdpSocket(this))
{
    socket_->setProxy(QNetworkProxy::NoProxy);
    // A zero interval fires once per pass of the event loop, so other events get their turn
    // between slices.
    pump_.setInterval(0);
    connect(&pump_, &QTimer::timeout, this, &DatagramSender::drainSlice);
}

bool DatagramSender::bind(const QHostAddress& address, QString* error)
{
    if (!socket_->bind(address, 0)) {
        if (error)
            *error = QStringLiteral("cannot bind the datagram socket to %1: %2")
                         .arg(address.toString(), socket_->errorString());
        return false;
    }
    return true;
}

void DatagramSender::send(const QByteArray& payload, const QHostAddress& to, quint16 port)
{
    queue_.push_back({payload, to, port});
    peak_ = std::max(peak_, queue_.size());
    if (!pump_.isActive())
        pump_.start();
}

bool DatagramSender::sendOne(const Datagram& d)
{
    if (socket_->writeDatagram(d.payload, d.to, d.port) == d.payload.size()) {
        ++sent_;
        return true;
    }
    return false;
}

void DatagramSender::drainSlice()
{
    // With 600 queued and no stall, three turns write 256, 256 and 88; the last one stops the
    // timer and emits drained.
    for (int i = 0; i < kSlice && !queue_.empty(); ++i) {
        if (!sendOne(queue_.front())) {
            // A full send buffer: try again on a later turn. Anything else (an address that
            // cannot be reached) loses this datagram only, as datagrams may be lost anyway.
            if (socket_->error() == QAbstractSocket::TemporaryError)
                return;
            ++failed_;
        }
        queue_.pop_front();
    }
    if (queue_.empty()) {
        pump_.stop();
        emit drained();
    }
}

void DatagramSender::flush()
{
    int stalls = 0;
    // Stalls add up over the whole call, so 1000 waits of 10 ms bound the waiting to about 10
    // seconds.
    while (!queue_.empty() && stalls < 1000) {
        if (!sendOne(queue_.front())) {
            if (socket_->error() == QAbstractSocket::TemporaryError) {
                ++stalls;
                socket_->waitForBytesWritten(10);
                continue;
            }
            ++failed_;
        }
        queue_.pop_front();
    }
    pump_.stop();
}

} // namespace tvs
