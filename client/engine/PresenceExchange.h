#pragma once
// One exchange with the presence server: connect, send one line, read the first byte of the
// two-byte answer, close. Asynchronous, so the window never waits on the network.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

namespace tv::client
{

class PresenceExchange : public QObject
{
    Q_OBJECT
public:
    using LineBuilder = std::function<QByteArray()>;

    // The line is built once the connection stands (the Pron file is read then).
    PresenceExchange(QString host, quint16 port, QHostAddress bindAddress, LineBuilder line,
                     QObject* parent = nullptr);
    ~PresenceExchange() override;

    void start();
    void setConnectTimeout(int ms) { timer_.setInterval(ms); }

signals:
    // The line went out whole.
    void sent();
    // Resolving, connecting or sending failed: nothing was sent.
    void failed();
    // The first byte of the answer: 'O' accepted, 'K' refused, anything else ignored.
    void answered(char first);
    // The connection broke before an answer came.
    void receiveError();
    // The line went out and no answer came within the wait.
    void unanswered();
    // The exchange is over, whichever way; the object may be deleted.
    void finished();

private:
    void fail();
    void close();

    QString host_;
    quint16 port_;
    QHostAddress bind_;
    LineBuilder line_;
    QPointer<QTcpSocket> socket_;
    QTimer timer_;
    bool sent_ = false;
    bool done_ = false;
};

} // namespace tv::client
