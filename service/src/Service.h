#pragma once
// The reference service: presence, request, notice and registration servers and the service
// web site on one bind address, and the datagrams to online clients. Everything it knows is
// in the store, presence included, so several of these front-ends can share one PostgreSQL
// store: each sends the datagrams that the changes it handles cause, to whomever the store
// lists, wherever they went online.

#include "DatagramSender.h"
#include "Protocol.h"
#include "ServiceConfig.h"
#include "Store.h"
#include "TcpService.h"

#include <QHostAddress>
#include <QObject>
#include <QThreadPool>
#include <optional>

class QTcpSocket;

namespace tvs
{

class WebSite;

// Category ids the catalogue holds (an id whose ordinal is 1 or more).
bool catalogueCategory(int id);

struct ServiceStats {
    quint64 datagramsSent = 0;
    quint64 presenceAccepted = 0;
    quint64 presenceRefused = 0;
    quint64 requestsHandled = 0;
    quint64 requestsRefused = 0;
    quint64 connectionsDropped = 0;
};

class Service : public QObject
{
    Q_OBJECT
public:
    Service(ServiceConfig config, QHostAddress bind, QString dataDir,
            CategoryCheck valid = catalogueCategory, QObject* parent = nullptr);
    ~Service() override;

    // Where the store lives (default: SQLite in DIR/service.db) and the members folder
    // (default DIR/members; front-ends that share a store share one members folder too).
    void setDatabase(const DatabaseUrl& url) { database_ = url; }
    void setMembersDir(const QString& dir) { membersDir_ = dir; }
    // How this front-end names itself in the presence it writes (default: host and address).
    void setFrontEndName(const QString& name) { frontEnd_ = name; }

    // Opens the database (presence this front-end wrote before is forgotten), creates the
    // members folder and starts every listener. On failure nothing keeps listening.
    bool start(QString* error);
    void stop();

    // The administrative close: ":E" to every client the database holds as online (through
    // every front-end that shares it). Returns the number of datagrams sent.
    static int sendClose(const ServiceConfig& config, const QHostAddress& bind,
                         const DatabaseUrl& database, QString* error);

    QString membersDir() const;
    DatabaseUrl database() const;
    QString frontEndName() const;
    Store& store() { return store_; }
    ServiceStats stats() const;
    int onlineCount() const;
    size_t datagramsQueued() const { return datagrams_.queued(); }
    size_t peakDatagramsQueued() const { return datagrams_.peakQueued(); }
    const DatagramSender& datagramSender() const { return datagrams_; }

signals:
    void datagramsDrained();
    void accountCreated(qint64 number);

private:
    TcpService::Verdict onPresence(QTcpSocket* s, QByteArray& buffer);
    TcpService::Verdict onRequest(QTcpSocket* s, QByteArray& buffer);
    TcpService::Verdict onNotice(QTcpSocket* s, QByteArray& buffer);
    TcpService::Verdict onRegistration(QTcpSocket* s, QByteArray& buffer);

    bool acceptPresence(const PresenceRequest& r);
    bool checkAccount(qint64 number, const QString& nickname) const;
    void registerMember(const RegistrationLine& r, const QHostAddress& peer);
    void deregisterMember(const RegistrationLine& r, const QHostAddress& peer);
    void leaveCategory(PresenceRow& m, bool ownerGoesOffline);
    QByteArray productList(int category) const;
    bool storeProduct(const ProductSend& p);
    void sendMember(const QByteArray& datagram, const QString& peer);
    void sendOwner(const QByteArray& datagram, const QString& peer);
    QList<int> ownerCategories(const PresenceRow& m) const;

    ServiceConfig config_;
    QHostAddress bind_;
    QString dataDir_;
    std::optional<DatabaseUrl> database_;
    QString membersDir_;
    QString frontEnd_;
    CategoryCheck valid_;
    Store store_;
    DatagramSender datagrams_;
    QList<TcpService*> servers_;
    WebSite* web_ = nullptr;
    QThreadPool kdfPool_;
    ServiceStats stats_;
};

} // namespace tvs
