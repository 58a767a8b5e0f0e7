#pragma once
// The calling side of a private chat: one TCP connection to the fellow's main client
// (port 1361), the caller's nickname as name pairs, then character pairs both ways.

#include "ChatWire.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>

class QTcpSocket;

namespace tv
{
class RawStream;
}

namespace tv::chat
{

struct ChatCall {
    QString peerIp = QStringLiteral("127.0.0.1");
    QString nickname = QStringLiteral("Test");
    QString number = QStringLiteral("-1");
    QString peerNickname = QStringLiteral("Zoth Test");
};

// "%s^%s^%s^%s^": peer IP, own nickname, own number, peer nickname. An empty command line
// gives the defaults above; an empty peer IP field calls 127.0.0.1.
ChatCall parseChatCommandLine(const QString& line);

class ChatClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectLimitMs = 10000;

    // `bindAddress` (Any: none) is where the connection goes out from.
    ChatClient(ChatCall call, QHostAddress bindAddress = QHostAddress::Any,
               quint16 port = kChatPort, int connectLimitMs = kConnectLimitMs,
               QObject* parent = nullptr);
    ~ChatClient() override;

    // Connects without blocking; connected() or failed() follows within the limit.
    void start();
    void sendCharacter(char c);
    void close();
    bool isConnected() const;

signals:
    void connected();
    void failed();
    // The first byte of each pair the fellow sends.
    void byteReceived(char byte);
    // The fellow closed the connection after it was made.
    void closed();
    // A receive failed after the connection was made (the fellow's side reset it, say): the
    // connection is over, but it did not end in order.
    void receiveFailed();

private:
    void onConnected();
    void onReadyRead();
    void fail();
    void endWith(bool inOrder);

    ChatCall call_;
    QHostAddress bind_;
    quint16 port_;
    std::unique_ptr<QTcpSocket> socket_;
    // The connection once it is made, where the system lets it be taken from the socket.
    std::unique_ptr<RawStream> stream_;
    QTimer limit_;
    UnitReader reader_;
    bool connected_ = false;
    bool ended_ = false;
};

} // namespace tv::chat
