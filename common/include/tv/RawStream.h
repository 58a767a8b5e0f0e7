#pragma once
// A connected TCP stream read and written through the system's own calls. Qt's sockets report
// a connection reset by the peer exactly like an orderly close ("the remote host closed the
// connection"); a program that must tell a failed receive from a hang-up takes the connection
// over from its QTcpSocket once it is connected and reads it here.

#include <QByteArray>
#include <QObject>

#include <memory>

class QAbstractSocket;
class QSocketNotifier;

namespace tv
{

class RawStream : public QObject
{
    Q_OBJECT
public:
    // Takes the connection of a connected socket whose output has all gone out: the socket is
    // left closed, silently, and the connection goes on here. Null where that cannot be done
    // (the socket is then untouched and keeps the connection).
    static std::unique_ptr<RawStream> takeOver(QAbstractSocket& socket);
    // Starts reading: what the socket had already read comes first from received().
    void start();
    ~RawStream() override;
    RawStream(const RawStream&) = delete;
    RawStream& operator=(const RawStream&) = delete;

    // Queues the bytes and sends what the system takes now; false once the stream has ended.
    bool write(const QByteArray& bytes);
    void close();
    bool isOpen() const { return fd_ >= 0; }

signals:
    void received(const QByteArray& bytes);
    // The peer ended the connection in order.
    void closed();
    // A receive failed (the peer reset the connection, say); `code` is the system's error.
    void failed(int code);

private:
    RawStream(qintptr fd, QByteArray early);
    void readAvailable();
    void flushPending();
    void end();

    qintptr fd_ = -1;
    QByteArray early_;
    QByteArray pending_;
    std::unique_ptr<QSocketNotifier> reader_, writer_;
};

} // namespace tv
