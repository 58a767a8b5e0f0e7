#include "WebServer.h"

#include "FilePump.h"
#include "tv/DescriptorLimit.h"
#include "tv/ServiceSettings.h"
#include "tv/TextFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>

#include <QTcpSocket>

#if defined(__linux__)
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <limits>
#include <memory>

namespace tv::client
{

namespace
{

// Pieces go out while the socket holds fewer unsent bytes than this; the rest follows as
// the peer takes them. A page that fits goes in one read and one send.
constexpr qint64 kMaxPending = 16 * 1024;
constexpr qint64 kSendPiece = kMaxPending;
// The listener's queue of connections not yet accepted: large enough for a burst of
// visitors, since connections are accepted as fast as they arrive.
constexpr int kListenBacklog = 128;
// With no descriptor left and no connection of ours to give up, accepting pauses this long.
constexpr int kResumeMs = 1000;

} // namespace

// The listener hands each accepted descriptor straight to the server, which answers it at
// once when it can and only wraps it in a socket object when it has to wait.
class WebListener : public QTcpServer
{
public:
    WebListener(std::function<void(qintptr)> incoming, QObject* parent)
        : QTcpServer(parent), incoming_(std::move(incoming))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override { incoming_(descriptor); }

private:
    std::function<void(qintptr)> incoming_;
};

// One accepted connection: its socket, the file being served and where it stands.
class WebConnection : public QObject
{
public:
    WebConnection(QTcpSocket* socket, QObject* parent) : QObject(parent), socket(socket)
    {
        socket->setParent(this);
        peer = socket->peerAddress();
        activity.start();
    }

    QTcpSocket* socket;
    QHostAddress peer;
    std::optional<WebKind> kind;
    std::unique_ptr<QFile> file;
    qint64 offset = 0;
    qint64 sent = 0;
    bool announced = false;
    bool finishing = false; // the answer is complete; waiting for it to drain
    bool gone = false;
    QElapsedTimer activity;
};

WebServer::WebServer(QObject* parent)
    : WebServer(tv::ServiceSettings::load().bindHostAddress(), kPort, WebFolders::fromInstallRoot(),
                parent)
{
}

WebServer::WebServer(QHostAddress address, quint16 port, WebFolders folders, QObject* parent)
    : QObject(parent), address_(std::move(address)), port_(port), folders_(std::move(folders)),
      clock_([] { return QDateTime::currentDateTime(); })
{
    connect(&idleTimer_, &QTimer::timeout, this, &WebServer::scanIdle);
    reaper_.setSingleShot(true);
    reaper_.setInterval(0);
    connect(&reaper_, &QTimer::timeout, this, [this] {
        std::vector<WebConnection*> dead;
        dead.swap(dead_);
        for (WebConnection* c : dead)
            delete c;
    });
    setIdleTimeout(kDefaultIdleTimeout);
    resumeTimer_.setSingleShot(true);
    resumeTimer_.setInterval(kResumeMs);
    connect(&resumeTimer_, &QTimer::timeout, this, [this] {
        if (listener_)
            listener_->resumeAccepting();
    });
}

WebServer::~WebServer()
{
    // No signals from a server being destroyed: its listeners may be going too.
    blockSignals(true);
    StopWebServer();
}

bool WebServer::StartWebServer()
{
    if (listener_)
        return true;
    auto* listener = new WebListener([this](qintptr fd) { onIncoming(fd); }, this);
    listener->setListenBacklogSize(kListenBacklog);
    if (!listener->listen(address_, port_)) {
        delete listener;
        return false;
    }
    listener_ = listener;
    // The listener stops accepting by itself when accept() fails for want of descriptors;
    // it is woken again after the same pause as ours.
    connect(listener_, &QTcpServer::acceptError, this, [this] { pauseAccepting(); });
    permissions_ = WebPermissions{};
    for (WebKind k : {WebKind::Id, WebKind::ProductList, WebKind::Page})
        emit permissionShown(k, true);
    return true;
}

void WebServer::StopWebServer()
{
    const bool wasRunning = listener_ != nullptr;
    resumeTimer_.stop();
    if (listener_) {
        // Stopping may come from a slot that the listener's own accepting led to.
        listener_->close();
        listener_->deleteLater();
        listener_ = nullptr;
    }
    const auto open = connections_;
    for (WebConnection* c : open)
        discard(c);
    idleTimer_.stop();
    for (auto& log : logs_)
        log.reset();
    if (wasRunning) {
        for (WebKind k : {WebKind::Id, WebKind::ProductList, WebKind::Page})
            emit permissionShown(k, false);
    }
}

bool WebServer::isRunning() const
{
    return listener_ && listener_->isListening();
}

quint16 WebServer::serverPort() const
{
    return listener_ ? listener_->serverPort() : 0;
}

void WebServer::setPermission(WebKind kind, bool on)
{
    permissions_.set(kind, on);
    emit permissionShown(kind, on);
}

void WebServer::togglePermission(WebKind kind)
{
    setPermission(kind, !permissions_.allows(kind));
}

void WebServer::setIdleTimeout(std::chrono::milliseconds timeout)
{
    idleTimeout_ = std::max(timeout, std::chrono::milliseconds(1));
    // Scanning four times per time-out closes an idle connection at most a quarter late.
    const auto interval = std::clamp<qint64>(idleTimeout_.count() / 4, 10, 1000);
    idleTimer_.setInterval(int(interval));
}

void WebServer::setClock(std::function<QDateTime()> clock)
{
    clock_ = std::move(clock);
}

void WebServer::onIncoming(qintptr descriptor)
{
    // Out of room: the connection idle longest makes way for the new one. Near the
    // descriptor limit another one goes too, so that accepting never runs dry (a listener
    // that cannot accept is woken again and again); with nothing of ours to give up,
    // accepting pauses for a moment instead. A new descriptor takes the lowest free number,
    // so the holes that closed connections leave would be filled without warning: the
    // number held when the limit came near is the room there is.
    if (int(connections_.size()) >= std::min(maxConnections_, descriptorRoom_))
        closeIdlest();
    if (nearDescriptorLimit(descriptor)) {
        descriptorRoom_ = std::max(1, int(connections_.size()));
        if (!closeIdlest()) {
            QTcpSocket refused;
            refused.setSocketDescriptor(descriptor);
            refused.abort();
            pauseAccepting();
            return;
        }
    }
#if defined(__linux__)
    if (serveAtOnce(int(descriptor)))
        return;
#endif
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    adopt(socket);
}

#if defined(__linux__)
bool WebServer::serveAtOnce(int fd)
{
    // Most visitors have sent their request by the time they are accepted: then it is
    // answered here and now, a page that fits in one send without any socket object, timer
    // or event in between. Whatever came with the request is read in the same call and
    // dropped, as a later read would drop it.
    thread_local char in[64 * 1024];
    const ssize_t got = ::recv(fd, in, sizeof in, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return false; // the request is still on its way
    auto closeNow = [&] {
        ::close(fd);
        emit connectionClosed();
        return true;
    };
    if (got <= 0)
        return closeNow(); // gone already, or failed

    const QByteArray request(in, int(std::min<ssize_t>(got, kMaxRequestBytes)));
    const WebDecision d = decideRequest(request, permissions_, folders_);
    if (d.visit) {
        const QDateTime when = clock_();
        logVisit(*d.visit, when);
        if (d.visit->log != VisitorLog::Pages)
            emit visitorArrived(*d.kind, d.visit->nickname, when);
        if (!listener_)
            return closeNow(); // stopped meanwhile
    }
    int status = d.status.value_or(-1);
    std::unique_ptr<QFile> file;
    if (status < 0) {
        file = std::make_unique<QFile>(d.file);
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            status = webstatus::NotFound;
            file.reset();
        } else {
            emit pageServed(d.reportName);
            if (!listener_)
                return closeNow();
        }
    }
    const bool announced = file != nullptr;
    QByteArray out;
    bool more = false;
    if (status >= 0) {
        out = webStatusBody(status);
    } else {
        out.resize(kSendPiece);
        const qint64 n = file->read(out.data(), kSendPiece);
        if (n < 0) {
            out = webStatusBody(webstatus::InternalError);
            file.reset();
        } else {
            out.resize(n);
            more = n == kSendPiece;
            if (!more)
                file.reset();
        }
    }
    const qint64 fileBytes = file || status < 0 ? out.size() : 0;
    const ssize_t put =
        ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        return closeNow();
    if (put == out.size() && !more)
        return closeNow();

    // The rest waits for the peer to take it: from here on the connection is an ordinary one.
    auto* socket = new QTcpSocket;
    if (!socket->setSocketDescriptor(fd)) {
        delete socket;
        return closeNow();
    }
    WebConnection* c = adopt(socket);
    c->kind = d.kind;
    c->announced = announced;
    const qint64 taken = std::max<qint64>(put, 0);
    if (taken < out.size())
        c->socket->write(out.constData() + taken, out.size() - taken);
    if (!more) {
        c->finishing = true;
        c->socket->disconnectFromHost();
        return true;
    }
    c->file = std::move(file);
    c->offset = fileBytes;
    c->sent = fileBytes;
    // The socket's own write notice carries the rest.
    continueFile(c, false);
    return true;
}
#endif

WebConnection* WebServer::adopt(QTcpSocket* socket)
{
    auto* c = new WebConnection(socket, this);
    connections_.insert(c);
    if (!idleTimer_.isActive())
        idleTimer_.start();

    connect(socket, &QTcpSocket::readyRead, c, [this, c] {
        if (c->gone)
            return;
        c->activity.restart();
        // One read is one whole request; whatever else is already waiting belongs to it and
        // is dropped.
        const QByteArray request = c->socket->read(kMaxRequestBytes);
        c->socket->skip(c->socket->bytesAvailable());
        if (c->finishing || request.isEmpty())
            return;
        handleRequest(c, request);
    });
    connect(socket, &QTcpSocket::bytesWritten, c, [this, c] {
        if (c->gone)
            return;
        c->activity.restart();
        if (c->finishing || !c->file)
            return;
        continueFile(c, false);
    });
    connect(socket, &QTcpSocket::disconnected, c, [this, c] { discard(c); });
    connect(socket, &QTcpSocket::errorOccurred, c,
            [this, c](QAbstractSocket::SocketError) { discard(c); });
    return c;
}

void WebServer::continueFile(WebConnection* c, bool handOverNow)
{
    const PumpResult r =
        pumpFile(*c->file, c->offset, *c->socket, kMaxPending, c->sent, kSendPiece);
    // Only a whole answer is handed over at once: a file still going on is carried by the
    // socket's own write notices, which a flush here could swallow.
    if (handOverNow && r != PumpResult::Waiting)
        c->socket->flush();
    switch (r) {
    case PumpResult::Waiting:
        return;
    case PumpResult::Finished:
        c->file.reset();
        c->finishing = true;
        c->socket->disconnectFromHost();
        return;
    case PumpResult::ReadError:
        c->file.reset();
        c->finishing = true;
        c->socket->write(webStatusBody(webstatus::InternalError));
        c->socket->disconnectFromHost();
        return;
    case PumpResult::WriteError:
        discard(c);
        return;
    }
}

void WebServer::handleRequest(WebConnection* c, const QByteArray& request)
{
    // A second request on a connection that is still sending starts the new file.
    c->file.reset();
    c->offset = 0;

    const WebDecision d = decideRequest(request, permissions_, folders_);
    if (d.kind)
        c->kind = d.kind;
    if (d.visit) {
        const QDateTime when = clock_();
        logVisit(*d.visit, when);
        if (d.visit->log != VisitorLog::Pages)
            emit visitorArrived(*d.kind, d.visit->nickname, when);
        if (c->gone)
            return;
    }

    int status = d.status.value_or(-1);
    if (status < 0) {
        auto file = std::make_unique<QFile>(d.file);
        // Read straight into the send: no buffer of the file's own in between.
        if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            status = webstatus::NotFound;
        } else {
            c->file = std::move(file);
            if (!c->announced) {
                c->announced = true;
                emit pageServed(d.reportName);
                if (c->gone)
                    return;
            }
        }
    }
    if (status >= 0) {
        c->finishing = true;
        c->socket->write(webStatusBody(status));
        c->socket->disconnectFromHost();
        return;
    }
    // The first pieces go now, handed to the system at once; bytesWritten carries on with the
    // rest.
    continueFile(c, true);
}

void WebServer::logVisit(const Visit& visit, const QDateTime& when)
{
    // Each log stays open for appending: one unbuffered write per visit, so the line is with
    // the system at once and survives the program ending. A log that cannot be written is
    // opened again once; failing that, the line is lost.
    std::unique_ptr<QFile>& log = logs_[int(visit.log)];
    QByteArray bytes = tv::toCrLf(visitorLine(visit, when));
    bytes += "\r\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!log) {
            log = std::make_unique<QFile>(folders_.data + u'/' + visitorLogName(visit.log));
            if (!log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
                log.reset();
                return;
            }
        }
        if (log->write(bytes) == bytes.size())
            return;
        log.reset();
    }
}

void WebServer::discard(WebConnection* c)
{
    if (c->gone)
        return;
    c->gone = true;
    connections_.remove(c);
    c->file.reset();
    c->socket->disconnect(c);
    c->socket->abort();
    // Freed together once the event loop is back, a crowd's worth at a time (a signal of the
    // connection may still be on its way up the stack).
    dead_.push_back(c);
    if (!reaper_.isActive())
        reaper_.start();
    if (connections_.isEmpty()) {
        idleTimer_.stop();
        // With nothing open the room is found again at the next crowd.
        descriptorRoom_ = std::numeric_limits<int>::max();
    }
    emit connectionClosed();
}

bool WebServer::closeIdlest()
{
    WebConnection* idlest = nullptr;
    for (WebConnection* c : std::as_const(connections_))
        if (!c->gone && (!idlest || c->activity.elapsed() > idlest->activity.elapsed()))
            idlest = c;
    if (!idlest)
        return false;
    discard(idlest);
    return true;
}

void WebServer::pauseAccepting()
{
    if (!listener_)
        return;
    listener_->pauseAccepting();
    resumeTimer_.start();
}

void WebServer::scanIdle()
{
    const qint64 limit = idleTimeout_.count();
    const auto open = connections_;
    for (WebConnection* c : open) {
        if (!c->gone && c->activity.elapsed() >= limit)
            discard(c);
    }
}

} // namespace tv::client
