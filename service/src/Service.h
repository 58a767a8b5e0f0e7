#pragma once
// The reference service: presence, request, notice and registration servers and the service
// web site on one bind address, the datagrams to online clients, and the state behind them.

#include "DatagramSender.h"
#include "Protocol.h"
#include "ServiceConfig.h"
#include "Store.h"
#include "TcpService.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QThreadPool>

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

    // Opens the database (presence starts empty), creates members/ and starts every
    // listener. On failure nothing keeps listening.
    bool start(QString* error);
    void stop();

    // The administrative close: ":E" to every client the database holds as online.
    // Returns the number of datagrams sent.
    static int sendClose(const ServiceConfig& config, const QHostAddress& bind,
                         const QString& dataDir, QString* error);

    QString membersDir() const;
    QString databasePath() const;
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
    struct Member {
        qint64 number = 0;
        QString nickname;
        int country = 0;
        QString city;
        int accepted = -1; // category the presence server accepted, awaiting "A:"
        int category = -1; // category the member is listed in, -1 when not listed
        QString ipText;    // the announced address
        QHostAddress peer; // where datagrams go
        QList<int> productCategories;
    };

    TcpService::Verdict onPresence(QTcpSocket* s, QByteArray& buffer);
    TcpService::Verdict onRequest(QTcpSocket* s, QByteArray& buffer);
    TcpService::Verdict onNotice(QTcpSocket* s, QByteArray& buffer);
    TcpService::Verdict onRegistration(QTcpSocket* s, QByteArray& buffer);

    bool acceptPresence(const PresenceRequest& r);
    bool checkAccount(qint64 number, const QString& nickname) const;
    void registerMember(const RegistrationLine& r, const QHostAddress& peer);
    void deregisterMember(const RegistrationLine& r, const QHostAddress& peer);
    void leaveCategory(Member& m, bool ownerGoesOffline);
    QByteArray productList(int category) const;
    bool storeProduct(const ProductSend& p);
    void sendMember(const QByteArray& datagram, const Member& to);
    void sendOwner(const QByteArray& datagram, const Member& to);
    QList<int> ownerCategories(const Member& m) const;

    ServiceConfig config_;
    QHostAddress bind_;
    QString dataDir_;
    CategoryCheck valid_;
    Store store_;
    DatagramSender datagrams_;
    QList<TcpService*> servers_;
    WebSite* web_ = nullptr;
    QThreadPool kdfPool_;
    QHash<qint64, Member> members_;
    QHash<int, QList<qint64>> listed_; // category -> listed members in order of arrival
    ServiceStats stats_;
};

} // namespace tvs
