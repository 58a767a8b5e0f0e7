#include "ChatServer.h"

#include "tv/CodePage.h"
#include "tv/ProgramFrame.h"

#include "ChatWindow.h"
#include "tv/DescriptorLimit.h"
#include "tv/Launcher.h"
#include "tv/Skin.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace tv::chat
{

namespace
{

const QString kTitle = QStringLiteral(" Chatting with: ");

QString ipv4Text(const QHostAddress& a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : a.toString();
}

} // namespace

ChatServer::ChatServer(ChatServerSelf self, const Skin& skin, QObject* parent)
    : QObject(parent), self_(std::move(self)), skin_(skin),
      launch_([](const QString& p, const QString& c) { return tv::launch(p, c); })
{
}

ChatServer::~ChatServer()
{
    closeAllChats();
}

bool ChatServer::enableChats(bool on)
{
    if (!on) {
        // Ends the listening but not the chats: accepted sockets are no longer children of the
        // listener, so they outlive it.
        server_.reset();
        return false;
    }
    if (server_)
        return true;
    auto server = std::make_unique<QTcpServer>();
    // The backlog size has to be set before listen() to take effect.
    server->setListenBacklogSize(5);
    if (!server->listen(self_.bindAddress, self_.port))
        return false;
    connect(server.get(), &QTcpServer::newConnection, this, &ChatServer::acceptPending);
    server_ = std::move(server);
    return true;
}

bool ChatServer::chatsEnabled() const
{
    return server_ != nullptr;
}

QList<ChatWindow*> ChatServer::windows() const
{
    QList<ChatWindow*> out;
    for (const ChatRecord& r : records_)
        if (r.window)
            out << r.window.data();
    return out;
}

void ChatServer::acceptPending()
{
    while (server_ && server_->hasPendingConnections()) {
        std::unique_ptr<QTcpSocket> socket(server_->nextPendingConnection());
        if (!socket)
            continue;
        socket->setParent(nullptr);
        if (chatCount() >= kMaxChats || nearDescriptorLimit(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        records_.emplace_back();
        ChatRecord* r = &records_.back();
        r->socket = std::move(socket);
        r->peerIp = ipv4Text(r->socket->peerAddress());

        auto* w = new ChatWindow(
            {200, QStringLiteral("MyChatServerClass"),
             QStringLiteral("Clipboard text too long. Try pasting a smaller amount."),
             skin_.colour(SkinBackground), QColor(0, 0, 127)},
            skin_);
        w->setWindowTitle(kTitle);
        if (!icon_.isNull())
            w->setWindowIcon(icon_);
        r->window = w;
        QTcpSocket* s = r->socket.get();
        connect(w, &ChatWindow::characterTyped, s, [s](char c) { s->write(characterPair(c)); });
        connect(w, &ChatWindow::viewIdRequested, this, [this, r] {
            launch_(QStringLiteral("Tv_Id"),
                    QStringLiteral("%1^%2^%3#").arg(r->peerIp, self_.nickname, self_.number));
        });
        connect(w, &ChatWindow::closing, this, [this, r] { endFromWindow(r); });
        connect(s, &QTcpSocket::readyRead, this, [this, r] { readFrom(r); });
        connect(
            s, &QTcpSocket::disconnected, this, [this, r] { endFromNetwork(r); },
            Qt::QueuedConnection);
        connect(
            s, &QTcpSocket::errorOccurred, this, [this, r] { endFromNetwork(r); },
            Qt::QueuedConnection);
        // several chats, and a chat with a fellow on the same desktop, do not open on one another
        cascade(w, QStringLiteral("chat"));
        w->show();
        emit chatOpened(w);
        // Bytes that came with the connection are read at once.
        if (s->bytesAvailable() > 0)
            readFrom(r);
    }
}

void ChatServer::readFrom(ChatRecord* r)
{
    if (!r->socket)
        return;
    r->reader.feed(r->socket->readAll());
    ChatUnit unit;
    while (r->window && r->reader.next(&unit)) {
        if (unit.kind == ChatUnit::Name) {
            const auto u = static_cast<unsigned char>(unit.ch);
            if (r->callerName.size() < kCallerNameMax && u >= 0x20 && u != 0x7f)
                r->callerName += QChar(tv::codePageChar(u));
            r->window->setWindowTitle(kTitle + r->callerName);
        } else {
            r->window->receiveByte(unit.ch);
        }
    }
}

void ChatServer::endFromNetwork(ChatRecord* r)
{
    // Several notifications (error, then disconnected) may be queued for one end.
    bool known = false;
    for (ChatRecord& x : records_)
        known = known || &x == r;
    // The order matters: `r` may point to an erased record, so it is compared by address above and
    // read here only once it is known.
    if (!known || r->closing)
        return;
    r->closing = true;
    if (r->socket)
        r->socket->abort();
    if (r->window)
        r->window->close(); // its closing signal finds the record already closing
    erase(r);
}

void ChatServer::endFromWindow(ChatRecord* r)
{
    if (r->closing)
        return;
    r->closing = true;
    if (r->socket) {
        // Cut first, so that closing the socket does not report back as an end from the network.
        r->socket->disconnect(this);
        r->socket->close();
    }
    erase(r);
}

void ChatServer::erase(ChatRecord* r)
{
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (&*it == r) {
            if (it->socket) {
                it->socket->disconnect(this);
                // release() comes first, or erasing the record would delete the socket a second
                // time.
                it->socket.release()->deleteLater();
            }
            records_.erase(it);
            // Emitted after the record is gone, so a slot that asks chatCount() gets the lowered
            // number.
            emit chatEnded();
            return;
        }
    }
}

void ChatServer::closeAllChats()
{
    // The listener goes first so that no new caller is added while the list is being emptied.
    server_.reset();
    while (!records_.empty()) {
        ChatRecord& r = records_.front();
        r.closing = true;
        if (r.socket) {
            r.socket->disconnect(this);
            r.socket->close();
        }
        if (r.window)
            r.window->close();
        erase(&r);
    }
}

void ChatServer::minimiseChats()
{
    for (ChatWindow* w : windows())
        w->handleCommand(CmdMinimise);
}

void ChatServer::restoreChats()
{
    for (ChatWindow* w : windows())
        w->handleCommand(CmdRestore);
}

} // namespace tv::chat
