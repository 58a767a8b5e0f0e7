#pragma once
// One demo member: an ordinary member to everyone else. It publishes its products through
// the request server, goes online in its category through the presence server, hears the
// service's announcements, serves its card, product list and pages from its own personal
// web server, answers private chats and now and then says a line in the public chat room,
// all on a loopback address of its own and with the client's own engine.

#include "DemoCast.h"
#include "DemoFiles.h"
#include "tv/Identity.h"
#include "tv/ServiceSettings.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <memory>

namespace tv::client
{
class OnlineSession;
class WebServer;
class MemberList;
} // namespace tv::client

namespace tvs::demo
{

class DemoChat;
class DemoPeer;
class DemoVoice;

struct DemoSetup {
    DemoProfile profile;
    tv::Identity identity;
    int category = -1;
    QString address;              // 127.x.y.z of its own
    QString root;                 // its folder: Www, Data and the product list files
    QString publishDir;           // its folder on the FTP host (empty: none)
    tv::ServiceSettings settings; // the service's hosts and ports; bindAddress = address
    quint16 memberPort = 1357;    // where the service's member datagrams arrive
    quint16 ownerPort = 1349;     // and its owner datagrams
    quint16 webPort = 1360;
    quint16 chatPort = 1361;
    quint16 chatRoomPort = 1355; // where fellows hear chat room lines (and whispers)
    quint16 sitePort = 1356;
    quint16 callPort = 1389;
    quint16 publicVoicePort = 1856;
    // Whether an address is one of the crowd's (their lines and calls go unanswered).
    std::function<bool(const QString& ip)> crowdAddress;
    // Whether this member may answer a public voice message from `ip` now.
    std::function<bool(const QString& ip)> claimPublicAnswer;
};

class DemoMember : public QObject
{
    Q_OBJECT
public:
    explicit DemoMember(DemoSetup setup, QObject* parent = nullptr);
    ~DemoMember() override;

    // Writes the files and opens the listeners, then publishes and goes online in the
    // background (online() or failed() follows). False when a file or a listener fails.
    bool start(QString* error);
    // Goes offline; left() follows in any case.
    void leave();

    bool isOnline() const { return online_; }
    const DemoSetup& setup() const { return setup_; }
    const QList<PublishedProduct>& products() const { return products_; }
    const tv::client::MemberList& members() const;

    // Says its next chat room line to every member listed in its category whose number is
    // not in `quiet`; the number of members it went to. A line said within the last hour is
    // not said again: with every line said that recently it keeps quiet (0).
    int sayRoomLine(const QSet<int>& quiet);
    // Greets a newcomer by nickname in the chat room, as sayRoomLine sends.
    int greet(const QString& nickname, const QSet<int>& quiet);
    static constexpr std::chrono::hours kRepeatAfter{1};

    DemoVoice& voice() const { return *voice_; }
    DemoPeer& peer() const { return *peer_; }

signals:
    void online();
    // It could not go online.
    void failed(const QString& why);
    // A product it could not publish; it carries on.
    void problem(const QString& text);
    void left();
    // Its member list changed (someone came or went).
    void membersChanged();

private:
    void publishNext();
    int sayToRoom(const QString& text, const QSet<int>& quiet);

    DemoSetup setup_;
    QList<PublishedProduct> products_;
    int nextProduct_ = 0;
    int nextLine_ = 0;
    bool online_ = false;
    bool leaving_ = false;
    bool leftSignalled_ = false;
    std::unique_ptr<tv::client::OnlineSession> session_;
    std::unique_ptr<tv::client::WebServer> web_;
    std::unique_ptr<DemoChat> chat_;
    std::unique_ptr<DemoPeer> peer_;
    std::unique_ptr<DemoVoice> voice_;
    QHash<int, qint64> lastSaid_; // line index -> when it was said (steady clock, ms)
};

} // namespace tvs::demo
