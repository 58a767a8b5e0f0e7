#pragma once
// The category's public chat room of the main client: the chat room listener (UDP 1355),
// the site listener (UDP 1356), the list of lines, sending a line to every listed member,
// and the chat room popup commands 601-605. No widgets: ChatRoomView shows it.

#include "ChatRoomLines.h"
#include "PeerDatagrams.h"
#include "PeerListeners.h"
#include "Records.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

namespace tv::peer
{

// Who the user is, as the chat room needs it.
struct ChatRoomSelf {
    QString nickname;
    QString number;  // Tovlet number, decimal text
    QString localIp; // the "local IP text": lines from it are own lines
    QHostAddress bindAddress = QHostAddress::Any; // listeners bind it; sends go out from it
    quint16 chatRoomPort = kChatRoomPort;
    quint16 sitePort = kSitePort;
};

// Popup commands of the chat room view.
enum ChatRoomCommand {
    CmdViewId = 601,
    CmdChat = 602,
    CmdWhisper = 603,
    CmdVoiceChat = 604,
    CmdSendSite = 605,
};

class ChatRoom : public QObject
{
    Q_OBJECT
public:
    // Starts a suite program by bare name with one command line (tv::launch by default).
    using Launch = std::function<bool(const QString& program, const QString& commandLine)>;
    // Hands an address to the suite browser (tv::showInBrowser by default).
    using ShowSite = std::function<void(const QString& address)>;
    // Drives the voice program's window: set control texts, then post a command (winbus by
    // default).
    using VoiceCall =
        std::function<void(const QString& ip, const QString& name, const QString& ownNickname)>;

    // `members` is the members list of the main window (read at each send); it must outlive
    // the chat room, or be replaced with setMembers.
    explicit ChatRoom(ChatRoomSelf self, const client::MemberList* members = nullptr,
                      QObject* parent = nullptr);
    ~ChatRoom() override;

    void setMembers(const client::MemberList* members) { members_ = members; }
    // The nickname changes when the user updates the ID card.
    void setNickname(const QString& nickname) { self_.nickname = nickname; }
    void setLauncher(Launch launch) { launch_ = std::move(launch); }
    void setShowSite(ShowSite show) { showSite_ = std::move(show); }
    void setVoiceCall(VoiceCall call) { voice_ = std::move(call); }

    // The chat room listener: bound at start-up, runs until the chat room is destroyed.
    bool startListening();
    bool isListening() const;
    void stopListening();

    // EnableSites: on binds UDP 1356, off closes it; returns whether it runs.
    bool enableSites(bool on);
    bool sitesEnabled() const;

    // SendChatRoomLine: sends "<nickname>> <text>" to every listed member whose IP text is
    // not empty, the own entry included. Returns true when the line went out (the caller
    // then clears the input); false with no member listed or an empty text.
    bool sendChatRoomLine(const QString& text);

    // EmptyChatRoom: at every presence exchange and at shutdown.
    void emptyChatRoom();

    const ChatRoomLines& lines() const { return lines_; }
    // Hover: highlights a line that is not own (-1: none). True when the view must repaint.
    bool highlight(int row) { return lines_.highlight(row); }

    // The line the popup menu acts on; false (and nothing chosen) for an own line or a bad
    // row.
    bool chooseLine(int row);
    int chosenLine() const { return chosen_; }
    // 601-605 on the chosen line. False for any other id or without a chosen line.
    bool handleCommand(int id);

    // Adds a line as the listener does (also used by the view's tests).
    void addLine(const QString& text, const QString& senderIp);

signals:
    // A line was appended; `removedOldest` when the first row went first.
    void lineAdded(bool removedOldest);
    void emptied();
    // A site arrived and was handed to the browser.
    void siteShown(const QString& address);

private:
    ChatRoomSelf self_;
    const client::MemberList* members_;
    ChatRoomLines lines_;
    ChatRoomListener listener_;
    SiteListener sites_;
    Launch launch_;
    ShowSite showSite_;
    VoiceCall voice_;
    int chosen_ = -1;
};

} // namespace tv::peer
