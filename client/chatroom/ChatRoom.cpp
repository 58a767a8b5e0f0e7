/*
 * Takes in chat lines and site addresses from two listeners, keeps the lines, and sends the user's
 * own line to the listed members. A received line goes through addLine into the list and is
 * announced by a signal, which a view follows. Popup commands work in two steps: chooseLine picks
 * a row, then handleCommand acts on it. The chosen row is an index into the list, so whatever
 * removes lines must also correct it.
 */
#include "ChatRoom.h"

#include "PeerCommandLine.h"

#include "tv/Launcher.h"
#include "tv/ShowInBrowser.h"

#include <QUdpSocket>

namespace tv::peer
{

namespace
{

} // namespace

// The lines and both listeners are built from self_, not from the moved-from parameter; this works
// because self_ is declared before them. Nothing listens until startListening or enableSites is
// called.
ChatRoom::ChatRoom(ChatRoomSelf self, const client::MemberList* members, QObject* parent)
    : QObject(parent), self_(std::move(self)), members_(members), lines_(self_.localIp),
      listener_(self_.bindAddress, self_.chatRoomPort), sites_(self_.bindAddress, self_.sitePort),
      launch_([](const QString& p, const QString& c) { return tv::launch(p, c); }),
      showSite_([](const QString& a) { tv::showInBrowser(a); }), voice_(startVoiceCall)
{
    connect(&listener_, &ChatRoomListener::lineReceived, this, &ChatRoom::addLine);
    // The handler is looked up when a site arrives, so one set later with setShowSite takes effect
    // without connecting again.
    connect(&sites_, &SiteListener::siteReceived, this, [this](const QString& address) {
        showSite_(address);
        emit siteShown(address);
    });
}

ChatRoom::~ChatRoom() = default;

bool ChatRoom::startListening()
{
    return listener_.start();
}

bool ChatRoom::isListening() const
{
    return listener_.isRunning();
}

void ChatRoom::stopListening()
{
    listener_.stop();
}

bool ChatRoom::enableSites(bool on)
{
    return sites_.enable(on);
}

bool ChatRoom::sitesEnabled() const
{
    return sites_.isRunning();
}

bool ChatRoom::sendChatRoomLine(const QString& text)
{
    if (!members_ || members_->size() == 0)
        return false;
    // Cut before the nickname is put in front, so the limit applies to the typed text alone.
    const QString line = text.left(kLineTextMax);
    if (line.isEmpty())
        return false;
    const QByteArray datagram = publicLineDatagram(self_.nickname, line);
    // One socket serves the whole batch; sending from the bind address makes the line
    // come back to this client as its own.
    QUdpSocket socket;
    // Port 0 lets the system pick a free sending port. With no particular bind address the socket
    // stays unbound and the system picks the source address too.
    if (self_.bindAddress != QHostAddress::Any && self_.bindAddress != QHostAddress::AnyIPv4)
        socket.bind(self_.bindAddress, 0);
    for (const client::MemberRecord& m : members_->records()) {
        if (m.ip.isEmpty())
            continue;
        const QHostAddress to(m.ip);
        if (to.isNull())
            continue; // a failed send to one member does not stop the others
        socket.writeDatagram(datagram, to, self_.chatRoomPort);
    }
    return true;
}

void ChatRoom::emptyChatRoom()
{
    lines_.clear();
    // A row kept from the old list would point at an unrelated line once new ones arrive.
    chosen_ = -1;
    emit emptied();
}

void ChatRoom::addLine(const QString& text, const QString& senderIp)
{
    const bool removed = lines_.append(text, senderIp);
    // All rows move up by one when the oldest goes: a chosen row 5 becomes 4, and a chosen row 0
    // becomes -1, nothing chosen, as its line is gone.
    if (removed && chosen_ >= 0)
        --chosen_;
    emit lineAdded(removed);
}

bool ChatRoom::chooseLine(int row)
{
    // Cleared first, so a refused row also drops the earlier choice.
    chosen_ = -1;
    if (row < 0 || row >= lines_.size() || lines_.at(row).own)
        return false;
    chosen_ = row;
    return true;
}

bool ChatRoom::handleCommand(int id)
{
    if (id < CmdViewId || id > CmdSendSite || chosen_ < 0 || chosen_ >= lines_.size())
        return false;
    const ChatRoomLine& line = lines_.at(chosen_);
    const QString name = ChatRoomLines::fellowName(line.text);
    const QString& ip = line.senderIp;
    // The last two identity fields stay empty, as the chat room holds just the number and the
    // nickname.
    const Identity own{self_.number, self_.nickname, {}, {}};
    switch (id) {
    case CmdViewId:
        launch_(QStringLiteral("Tv_Id"), commandline::viewId(ip, own));
        break;
    case CmdChat:
        launch_(QStringLiteral("Tv_Chat"), commandline::chat(ip, own, name));
        break;
    case CmdWhisper:
        launch_(QStringLiteral("Tv_MessagerS"), commandline::whisper(ip, name, own, line.text));
        break;
    case CmdVoiceChat:
        voice_(ip, name, self_.nickname);
        break;
    case CmdSendSite:
        launch_(QStringLiteral("Tv_Siter"), ip);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace tv::peer
