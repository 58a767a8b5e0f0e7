#pragma once
// The personal web server on TCP 1360: serves the ID card, the product list and the product
// pages to fellow Tovlets and logs every visit in the Data folder. Runs on its owner's
// thread without ever blocking it: every connection is driven by socket signals, files go
// out a piece at a time as the peer takes them, and connections that stay idle are closed.

#include "WebRequest.h"

#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class QFile;
class QTcpServer;
class QTcpSocket;

namespace tv::client
{

class WebConnection;

class WebServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kPort = 1360;
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{30000};
    // Connections open at once; the one idle longest is closed to make room for a new one.
    // Well below a desktop's descriptor limit, whatever a flood of visitors does.
    static constexpr int kDefaultMaxConnections = 256;

    // Port 1360 on the settings' bind address, serving the install root's folders.
    explicit WebServer(QObject* parent = nullptr);
    // Any address and port (0: any free port), any folders.
    WebServer(QHostAddress address, quint16 port, WebFolders folders, QObject* parent = nullptr);
    ~WebServer() override;

    // Listens; on success every permission is on and permissionShown() reports each as on.
    // On failure no server runs (the permissions stay as they are).
    bool StartWebServer();
    // Closes the listener and every connection with its file; the permissions are then
    // shown as off.
    void StopWebServer();

    bool isRunning() const;
    quint16 serverPort() const;
    int connectionCount() const { return int(connections_.size()); }

    const WebPermissions& permissions() const { return permissions_; }
    void setPermission(WebKind kind, bool on);
    void togglePermission(WebKind kind);

    // A connection with no traffic for this long (no request yet, or a peer that stopped
    // reading) is closed.
    void setIdleTimeout(std::chrono::milliseconds timeout);
    void setMaxConnections(int max) { maxConnections_ = std::max(1, max); }
    // The local time stamped on visits (tests pin it).
    void setClock(std::function<QDateTime()> clock);

    const WebFolders& folders() const { return folders_; }

signals:
    // The LED of a permission should show it on or off.
    void permissionShown(tv::client::WebKind kind, bool on);
    // The first file served on a connection, named as the served-page report names it.
    void pageServed(const QString& name);
    // An ID (Id) or product list (ProductList) visit, logged before the file is served.
    void visitorArrived(tv::client::WebKind kind, const QString& nickname, const QDateTime& when);
    // A connection has gone (served, refused, failed or timed out).
    void connectionClosed();

private:
    friend class WebConnection;
    void onIncoming(qintptr descriptor);
    // Answers a connection whose request is already there, when the answer goes in one send;
    // false when the request has not come yet (the connection then waits as a socket).
    bool serveAtOnce(int descriptor);
    WebConnection* adopt(QTcpSocket* socket);
    // The next pieces of the file; handOverNow gives them to the system before returning.
    void continueFile(WebConnection* c, bool handOverNow);
    void handleRequest(WebConnection* c, const QByteArray& request);
    void logVisit(const Visit& visit, const QDateTime& when);
    void discard(WebConnection* c);
    void scanIdle();
    bool closeIdlest();
    void pauseAccepting();

    QHostAddress address_;
    quint16 port_;
    WebFolders folders_;
    WebPermissions permissions_;
    QTcpServer* listener_ = nullptr;
    QSet<WebConnection*> connections_;
    QTimer idleTimer_;
    std::chrono::milliseconds idleTimeout_ = kDefaultIdleTimeout;
    int maxConnections_ = kDefaultMaxConnections;
    int descriptorRoom_ = std::numeric_limits<int>::max(); // connections the descriptors allow
    QTimer resumeTimer_; // accepting again after a pause at the descriptor limit
    std::function<QDateTime()> clock_;
    // Connections discarded, to be freed when the event loop is back.
    std::vector<WebConnection*> dead_;
    QTimer reaper_;
    // The three visitor logs, opened for appending at their first visit and kept open.
    std::unique_ptr<QFile> logs_[3];
};

} // namespace tv::client
