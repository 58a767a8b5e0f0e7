#pragma once
// The peer fetch: one TCP connection to the fellow's personal web server (port 1360), the
// line "TVR," + token + CRLF, and the raw reply (the fellow's ID file) written to a file
// until the fellow closes the connection.

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace tv::id
{

class PeerCardFetch : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        ConnectFailed, // refused, unreachable or no connection within the limit
        SendFailed,    // the request could not be sent, or the reply file not created
        Received, // the fellow closed (or went silent, or sent too much): the reply is in the file
    };
    Q_ENUM(Outcome)

    static constexpr quint16 kPort = 1360;
    // A card is a few hundred bytes; more than this is not a card and is not kept.
    static constexpr qint64 kReplyMax = 64 * 1024;

    explicit PeerCardFetch(QString replyPath, QObject* parent = nullptr);

    void setConnectLimit(int ms) { connectLimitMs_ = ms; }
    // A fellow that stops sending without closing ends the fetch after this long.
    void setIdleLimit(int ms) { idleLimitMs_ = ms; }

    void start(const QString& ip, const QString& token,
               const QHostAddress& bindAddress = QHostAddress::Any, quint16 port = kPort);

    qint64 received() const { return received_; }

signals:
    void finished(tv::id::PeerCardFetch::Outcome outcome);

private:
    void onConnected();
    void onReadyRead();
    void finish(Outcome outcome);

    QString replyPath_;
    QTcpSocket socket_;
    QFile reply_;
    QTimer timer_;
    QByteArray request_;
    int connectLimitMs_ = 10000;
    int idleLimitMs_ = 30000;
    qint64 received_ = 0;
    bool atLineStart_ = true;
    bool connected_ = false;
    bool done_ = false;
};

} // namespace tv::id
