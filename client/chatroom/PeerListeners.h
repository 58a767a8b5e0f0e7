#pragma once
// The two peer listeners of the main client: chat room lines on UDP 1355 and web sites on
// UDP 1356. The bind address and port are parameters so that several clients can share a
// machine (each on an address of its own).

#include "PeerDatagrams.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class QUdpSocket;

namespace tv::peer
{

class ChatRoomListener : public QObject
{
    Q_OBJECT
public:
    explicit ChatRoomListener(QHostAddress bindAddress, quint16 port = kChatRoomPort,
                              QObject* parent = nullptr);
    ~ChatRoomListener() override;

    bool start();
    void stop();
    bool isRunning() const;

signals:
    // A well-formed chat room line; malformed datagrams are dropped without notice.
    void lineReceived(const QString& text, const QString& senderIp);

private:
    void readPending();

    QHostAddress bindAddress_;
    quint16 port_;
    std::unique_ptr<QUdpSocket> socket_;
};

class SiteListener : public QObject
{
    Q_OBJECT
public:
    explicit SiteListener(QHostAddress bindAddress, quint16 port = kSitePort,
                          QObject* parent = nullptr);
    ~SiteListener() override;

    // On: binds the port (false when that fails); off: closes it. Returns whether it runs.
    bool enable(bool on);
    bool isRunning() const;

signals:
    // The address to show in the browser.
    void siteReceived(const QString& address);

private:
    void readPending();

    QHostAddress bindAddress_;
    quint16 port_;
    std::unique_ptr<QUdpSocket> socket_;
};

} // namespace tv::peer
