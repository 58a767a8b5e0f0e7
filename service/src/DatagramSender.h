#pragma once
// Datagrams to online clients go out from the service's own address through a queue that
// is drained a slice at a time, so a burst of announcements never holds up the servers.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <deque>

class QUdpSocket;

namespace tvs
{

class DatagramSender : public QObject
{
    Q_OBJECT
public:
    explicit DatagramSender(QObject* parent = nullptr);

    bool bind(const QHostAddress& address, QString* error);
    void send(const QByteArray& payload, const QHostAddress& to, quint16 port);
    // Sends everything queued before returning (the one-shot close command).
    void flush();

    quint64 sent() const { return sent_; }
    quint64 failed() const { return failed_; }
    size_t queued() const { return queue_.size(); }
    size_t peakQueued() const { return peak_; }

signals:
    void drained();

private:
    struct Datagram {
        QByteArray payload;
        QHostAddress to;
        quint16 port;
    };
    void drainSlice();
    bool sendOne(const Datagram& d);

    QUdpSocket* socket_;
    std::deque<Datagram> queue_;
    QTimer pump_;
    quint64 sent_ = 0;
    quint64 failed_ = 0;
    size_t peak_ = 0;
};

} // namespace tvs
