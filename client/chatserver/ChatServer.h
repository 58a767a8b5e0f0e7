#pragma once
// The incoming chat server of the main client: the listener on TCP 1361 ("Chats") and one
// chat window (MyChatServerClass) per accepted caller.

#include "ChatWire.h"

#include <QHostAddress>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <list>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tv
{
class Skin;
}

namespace tv::chat
{

class ChatWindow;

// Commands of an incoming chat window.
enum ChatServerCommand {
    CmdClearText = 201,
    CmdViewId = 202,
    CmdPin = 203,
    CmdMinimise = 204,
    CmdRestore = 205,
    CmdTopMost = 206,
};

struct ChatServerSelf {
    QString nickname;
    QString number;
    QHostAddress bindAddress = QHostAddress::Any;
    quint16 port = kChatPort;
};

// One accepted caller: the socket, the caller's address and name, and the chat window.
struct ChatRecord {
    std::unique_ptr<QTcpSocket> socket;
    QString peerIp;
    QString callerName;
    UnitReader reader;
    QPointer<ChatWindow> window;
    bool closing = false; // ended from the network side
};

class ChatServer : public QObject
{
    Q_OBJECT
public:
    // The most incoming chats open at once; a caller past it is hung up on at once, so that no
    // host can flood the desktop with windows.
    static constexpr int kMaxChats = 32;

    using Launch = std::function<bool(const QString& program, const QString& commandLine)>;

    // `skin` must outlive the server (its colours and pin pictures dress the windows).
    ChatServer(ChatServerSelf self, const Skin& skin, QObject* parent = nullptr);
    ~ChatServer() override;

    void setLauncher(Launch launch) { launch_ = std::move(launch); }
    // The icon every chat window opened from now on carries (the program's chat icon).
    void setWindowIcon(const QIcon& icon) { icon_ = icon; }
    void setNickname(const QString& nickname) { self_.nickname = nickname; }

    // EnableChats: on listens (backlog 5) and returns whether it does; off closes the
    // listener only, the chats in progress go on.
    bool enableChats(bool on);
    bool chatsEnabled() const;

    // CloseAllChats: the listener and every chat, at shutdown.
    void closeAllChats();

    // 204 / 205 from the main window when it is minimised or restored: every chat window
    // that is not pinned follows.
    void minimiseChats();
    void restoreChats();

    int chatCount() const { return int(records_.size()); }
    // The open chat windows, oldest first.
    QList<ChatWindow*> windows() const;

signals:
    void chatOpened(tv::chat::ChatWindow* window);
    void chatEnded();

private:
    void acceptPending();
    void readFrom(ChatRecord* record);
    void endFromNetwork(ChatRecord* record);
    void endFromWindow(ChatRecord* record);
    void erase(ChatRecord* record);

    ChatServerSelf self_;
    const Skin& skin_;
    std::unique_ptr<QTcpServer> server_;
    std::list<ChatRecord> records_;
    Launch launch_;
    QIcon icon_;
};

} // namespace tv::chat
