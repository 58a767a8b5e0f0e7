#include "Service.h"
#include "tv/CodePage.h"

#include "WebSite.h"
#include "tv/Names.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QTcpSocket>

#if defined(TVS_HAVE_CATEGORY)
#include <Tv_Category.h>
#endif

namespace tvs
{

bool catalogueCategory(int id)
{
#if defined(TVS_HAVE_CATEGORY)
    return func32_Get_IDToOrd(id) >= 1;
#else
    return id >= 1 && id <= 433;
#endif
}

namespace
{

const QByteArray kAccepted = "O\n";
const QByteArray kRefused = "K\n";

template <typename T> void appendUnique(QList<T>& list, const QList<T>& more)
{
    for (const T& v : more)
        if (!list.contains(v))
            list.append(v);
}

} // namespace

Service::Service(ServiceConfig config, QHostAddress bind, QString dataDir, CategoryCheck valid,
                 QObject* parent)
    : QObject(parent), config_(std::move(config)), bind_(std::move(bind)),
      dataDir_(std::move(dataDir)), valid_(std::move(valid))
{
    kdfPool_.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
    connect(&datagrams_, &DatagramSender::drained, this, &Service::datagramsDrained);
}

Service::~Service()
{
    stop();
}

QString Service::membersDir() const
{
    return dataDir_ + QStringLiteral("/members");
}
QString Service::databasePath() const
{
    return dataDir_ + QStringLiteral("/service.db");
}

bool Service::start(QString* error)
{
    if (!QDir().mkpath(membersDir())) {
        if (error)
            *error = QStringLiteral("cannot create ") + membersDir();
        return false;
    }
    if (!store_.open(databasePath(), error))
        return false;
    store_.clearPresence(); // nobody is online before the service runs
    if (!datagrams_.bind(bind_, error))
        return false;

    const ConnectionLimits lineLimits{config_.idleTimeoutMs, config_.maxLineBytes,
                                      config_.maxConnections};
    // The editor pads its product lines with zeros to 550 bytes.
    const ConnectionLimits requestLimits{config_.idleTimeoutMs, qMax(config_.maxLineBytes, 600),
                                         config_.maxConnections};
    using V = TcpService::Verdict;
    struct Endpoint {
        const char* name;
        quint16 port;
        ConnectionLimits limits;
        V (Service::*handler)(QTcpSocket*, QByteArray&);
    };
    const Endpoint endpoints[] = {
        {"presence", config_.presencePort, lineLimits, &Service::onPresence},
        {"request", config_.requestPort, requestLimits, &Service::onRequest},
        {"notice", config_.noticePort, lineLimits, &Service::onNotice},
        {"registration", config_.registrationPort, lineLimits, &Service::onRegistration},
    };
    for (const Endpoint& e : endpoints) {
        auto handler = e.handler;
        auto* server = new TcpService(
            QLatin1String(e.name), e.limits,
            [this, handler](QTcpSocket* s, QByteArray& b) { return (this->*handler)(s, b); }, this);
        connect(server, &TcpService::connectionDropped, this,
                [this] { ++stats_.connectionsDropped; });
        servers_.append(server);
        if (!server->listen(bind_, e.port, error)) {
            stop();
            return false;
        }
    }
    web_ = new WebSite(membersDir(), lineLimits, this);
    if (!web_->listen(bind_, config_.webSitePort, error)) {
        stop();
        return false;
    }
    return true;
}

void Service::stop()
{
    kdfPool_.waitForDone();
    for (TcpService* s : std::as_const(servers_))
        delete s;
    servers_.clear();
    delete web_;
    web_ = nullptr;
    members_.clear();
    listed_.clear();
    store_.close();
}

ServiceStats Service::stats() const
{
    ServiceStats s = stats_;
    s.datagramsSent = datagrams_.sent();
    return s;
}

int Service::onlineCount() const
{
    int n = 0;
    for (const auto& list : listed_)
        n += int(list.size());
    return n;
}

// --- presence server -------------------------------------------------------------------

TcpService::Verdict Service::onPresence(QTcpSocket* s, QByteArray& buffer)
{
    const auto line = takeLine(buffer);
    if (!line)
        return TcpService::Verdict::NeedMore;
    const auto r = parsePresence(*line, valid_);
    const bool ok = r && acceptPresence(*r);
    ok ? ++stats_.presenceAccepted : ++stats_.presenceRefused;
    TcpService::finish(s, ok ? kAccepted : kRefused);
    return TcpService::Verdict::Done;
}

bool Service::checkAccount(qint64 number, const QString& nickname) const
{
    const auto a = store_.account(number);
    return a && a->nickname == nickname;
}

bool Service::acceptPresence(const PresenceRequest& r)
{
    if (!checkAccount(r.number, r.nickname))
        return false;
    if (r.kind == PresenceRequest::Kind::Online) {
        Member& m = members_[r.number];
        m.number = r.number;
        m.nickname = r.nickname;
        m.country = r.country;
        m.city = r.city;
        m.productCategories = r.productCategories;
        // A change of category leaves the old one at once; "A:" lists the member anew.
        if (m.category >= 0 && m.category != r.category)
            leaveCategory(m, false);
        m.accepted = r.category;
        return true;
    }
    auto it = members_.find(r.number);
    if (it != members_.end()) {
        leaveCategory(*it, true);
        members_.erase(it);
    }
    return true;
}

// --- request server --------------------------------------------------------------------

TcpService::Verdict Service::onRequest(QTcpSocket* s, QByteArray& buffer)
{
    const auto line = takeLine(buffer);
    if (!line)
        return TcpService::Verdict::NeedMore;
    const auto request = parseRequest(*line, valid_);
    if (!request) {
        ++stats_.requestsRefused;
        TcpService::finish(s);
        return TcpService::Verdict::Done;
    }
    ++stats_.requestsHandled;
    const QHostAddress peer(s->peerAddress().toIPv4Address());
    QByteArray answer;
    if (const auto* g = std::get_if<ProductListRequest>(&*request)) {
        answer = productList(g->category);
    } else if (const auto* a = std::get_if<RegistrationLine>(&*request)) {
        a->leaving ? deregisterMember(*a, peer) : registerMember(*a, peer);
    } else if (const auto* f = std::get_if<ProductSend>(&*request)) {
        storeProduct(*f);
    } else if (const auto* h = std::get_if<ProductWithdrawal>(&*request)) {
        if (store_.account(h->owner))
            store_.removeProduct(h->owner, h->category, h->name);
    }
    TcpService::finish(s, answer);
    return TcpService::Verdict::Done;
}

void Service::registerMember(const RegistrationLine& r, const QHostAddress& peer)
{
    auto it = members_.find(r.number);
    // Only a member that the presence server accepted into this category is listed.
    if (it == members_.end() || it->nickname != r.nickname ||
        (it->accepted != r.category && it->category != r.category) ||
        !checkAccount(r.number, r.nickname)) {
        ++stats_.requestsRefused;
        return;
    }
    Member& m = *it;
    if (m.category >= 0 && m.category != r.category)
        leaveCategory(m, false);
    m.ipText = r.ipText;
    m.peer = peer;
    m.country = r.country;
    m.productCategories = r.productCategories;
    m.category = r.category;
    m.accepted = -1;
    QList<qint64>& list = listed_[r.category];
    if (!list.contains(m.number))
        list.append(m.number);

    // The newcomer hears of everyone already there, then everyone (the newcomer too) of it.
    const QByteArray hello = memberArrived(m.number, m.nickname, m.ipText, m.country, m.city);
    for (qint64 other : std::as_const(list)) {
        if (other == m.number)
            continue;
        const Member& o = members_[other];
        sendMember(memberArrived(o.number, o.nickname, o.ipText, o.country, o.city), m);
    }
    for (qint64 other : std::as_const(list))
        sendMember(hello, members_[other]);

    // Everyone who sees the newcomer's products learns that their owner is online.
    const QByteArray online = ownerOnline(m.number, m.ipText);
    for (int category : ownerCategories(m))
        for (qint64 other : listed_.value(category))
            sendOwner(online, members_[other]);

    store_.setOnline({m.number, m.category, peer.toString()});
    store_.setLastIp(m.number, m.ipText);
}

void Service::deregisterMember(const RegistrationLine& r, const QHostAddress& peer)
{
    auto it = members_.find(r.number);
    // Only the member itself, from where it registered, takes itself off the list.
    if (it == members_.end() || it->category != r.category || it->peer != peer ||
        it->nickname != r.nickname) {
        ++stats_.requestsRefused;
        return;
    }
    leaveCategory(*it, true);
    members_.erase(it);
}

void Service::leaveCategory(Member& m, bool ownerGoesOffline)
{
    if (m.category < 0)
        return;
    auto list = listed_.find(m.category);
    if (list != listed_.end()) {
        list->removeAll(m.number);
        const QByteArray gone = memberLeft(m.number);
        for (qint64 other : std::as_const(*list))
            sendMember(gone, members_[other]);
        if (list->isEmpty())
            listed_.erase(list);
    }
    m.category = -1;
    if (ownerGoesOffline) {
        const QByteArray offline = ownerOffline(m.number);
        for (int category : ownerCategories(m))
            for (qint64 other : listed_.value(category))
                if (other != m.number)
                    sendOwner(offline, members_[other]);
    }
    store_.setOffline(m.number);
}

QList<int> Service::ownerCategories(const Member& m) const
{
    QList<int> out = m.productCategories;
    appendUnique(out, store_.productCategoriesOf(m.number));
    return out;
}

void Service::sendMember(const QByteArray& datagram, const Member& to)
{
    if (!to.peer.isNull())
        datagrams_.send(datagram, to.peer, config_.memberDatagramPort);
}

void Service::sendOwner(const QByteArray& datagram, const Member& to)
{
    if (!to.peer.isNull())
        datagrams_.send(datagram, to.peer, config_.ownerDatagramPort);
}

QByteArray Service::productList(int category) const
{
    QByteArray out;
    const QList<Product> products = store_.productsInCategory(category);
    out.reserve(products.size() * 120);
    for (const Product& p : products) {
        ProductListEntry e;
        e.owner = p.owner;
        e.second = p.second;
        e.status = p.status;
        e.nickname = p.nickname;
        e.name = p.name;
        e.country = p.country;
        e.city = p.city;
        e.price = p.price;
        e.currency = p.currency;
        e.page = p.page;
        e.date = p.date;
        const auto m = members_.constFind(p.owner);
        e.ownerOnline = m != members_.cend() && m->category >= 0;
        e.ownerIp = e.ownerOnline             ? m->ipText
                    : p.ownerLastIp.isEmpty() ? QStringLiteral("0.0.0.0")
                                              : p.ownerLastIp;
        out += productListLine(e);
    }
    return out;
}

bool Service::storeProduct(const ProductSend& f)
{
    if (!checkAccount(f.owner, f.nickname)) {
        ++stats_.requestsRefused;
        return false;
    }
    Product p;
    p.owner = f.owner;
    p.second = f.second;
    p.category = f.category;
    p.status = f.status;
    p.nickname = f.nickname;
    p.name = f.name;
    p.country = f.country;
    p.city = f.city;
    p.price = f.price;
    p.currency = f.currency;
    p.page = f.page;
    p.date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("dd/MM/yy"));
    return store_.putProduct(p);
}

// --- notice host -----------------------------------------------------------------------

TcpService::Verdict Service::onNotice(QTcpSocket* s, QByteArray& buffer)
{
    const auto line = takeLine(buffer);
    if (!line)
        return TcpService::Verdict::NeedMore;
    TcpService::finish(s, isNoticeRequest(*line) ? tv::toWire(config_.noticeText) : QByteArray());
    return TcpService::Verdict::Done;
}

// --- registration server ---------------------------------------------------------------

TcpService::Verdict Service::onRegistration(QTcpSocket* s, QByteArray& buffer)
{
    switch (registrationCompleteness(buffer)) {
    case Completeness::NeedMore:
        return TcpService::Verdict::NeedMore;
    case Completeness::Invalid:
        TcpService::finish(s);
        return TcpService::Verdict::Done;
    case Completeness::Complete:
        break;
    }
    const auto request = parseRegistration(buffer);
    if (!request) {
        TcpService::finish(s);
        return TcpService::Verdict::Done;
    }
    QPointer<QTcpSocket> socket(s);
    // The key derivation is slow on purpose; it runs beside the servers, never in their way.
    if (const auto* n = std::get_if<NewUserRequest>(&*request)) {
        Account a;
        a.nickname = tv::sanitizeNickname(n->nickname);
        a.email = n->email.left(58);
        a.country = n->country;
        a.city = n->city.left(31);
        const QByteArray password = n->password;
        const int iterations = config_.kdfIterations;
        kdfPool_.start([this, socket, a, password, iterations] {
            const PasswordHash hash = hashPassword(password, iterations);
            QMetaObject::invokeMethod(
                this,
                [this, socket, a, hash] {
                    const qint64 number = store_.createAccount(a, hash);
                    if (number > 0)
                        emit accountCreated(number);
                    TcpService::finish(socket,
                                       number > 0 ? QByteArray::number(number) : QByteArray());
                },
                Qt::QueuedConnection);
        });
        return TcpService::Verdict::Pending;
    }
    const auto& r = std::get<ReturningUserRequest>(*request);
    const auto account = store_.account(r.number);
    const auto stored = store_.passwordHash(r.number);
    if (!account || !stored) {
        TcpService::finish(s, ">");
        return TcpService::Verdict::Done;
    }
    const QByteArray password = r.password;
    const QByteArray answer = '^' + tv::toWire(account->nickname) + '^' +
                              QByteArray::number(account->country) + '^' +
                              tv::toWire(account->city) + '^';
    const PasswordHash hash = *stored;
    kdfPool_.start([this, socket, password, hash, answer] {
        const bool ok = verifyPassword(password, hash);
        QMetaObject::invokeMethod(
            this, [socket, ok, answer] { TcpService::finish(socket, ok ? answer : ">"); },
            Qt::QueuedConnection);
    });
    return TcpService::Verdict::Pending;
}

// --- administrative close --------------------------------------------------------------

int Service::sendClose(const ServiceConfig& config, const QHostAddress& bind,
                       const QString& dataDir, QString* error)
{
    Store store;
    if (!store.open(dataDir + QStringLiteral("/service.db"), error))
        return -1;
    DatagramSender sender;
    if (!sender.bind(bind, error))
        return -1;
    const QByteArray close = closeAnnouncement(config.closeWord, config.closeCode);
    for (const OnlineRow& row : store.onlineRows()) {
        const QHostAddress to(row.peer);
        if (!to.isNull())
            sender.send(close, to, config.memberDatagramPort);
    }
    sender.flush();
    return int(sender.sent());
}

} // namespace tvs
