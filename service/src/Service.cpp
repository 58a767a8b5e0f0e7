/*
 * Joins the TCP servers, the store of accounts and presence, and the datagram sender into one
 * service. Each handler receives a connection's buffer, parses it with the Protocol functions,
 * applies the request to store_ and returns a verdict: wait for more bytes, done, or pending while
 * a worker derives a key. Going online takes two steps: the presence server records a category as
 * accepted, then an "A:" line on the request server lists the member there and tells the others by
 * datagram. stop() waits for the workers before it takes anything down.
 */
#include "Service.h"
#include "tv/CodePage.h"

#include "WebSite.h"
#include "tv/Names.h"

#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QSysInfo>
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
    // Without the category header the catalogue is taken as the unbroken range 1 to 433.
    return id >= 1 && id <= 433;
#endif
}

namespace
{

const QByteArray kAccepted = "O\n";
const QByteArray kRefused = "K\n";

// Keeps the order of `list` and also drops repeats within `more`: [3, 5] with [5, 7, 7] becomes
// [3, 5, 7]. Repeats already in `list` stay.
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
    // One thread fewer than the ideal count leaves room for the thread that serves the sockets.
    // The lower bound of 1 matters on a single core, where the pool would otherwise get no thread.
    kdfPool_.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
    connect(&datagrams_, &DatagramSender::drained, this, &Service::datagramsDrained);
}

Service::~Service()
{
    // Worker jobs capture `this`, so they must have ended before the members are destroyed.
    stop();
}

QString Service::membersDir() const
{
    return membersDir_.isEmpty() ? dataDir_ + QStringLiteral("/members") : membersDir_;
}

DatabaseUrl Service::database() const
{
    return database_ ? *database_ : DatabaseUrl::sqlite(dataDir_ + QStringLiteral("/service.db"));
}

QString Service::frontEndName() const
{
    // This name marks the presence rows that this front-end wrote, and start() clears rows by it.
    // Without a configured name it depends on host name and bind address, so changing either makes
    // a new front-end of it.
    return frontEnd_.isEmpty() ? QSysInfo::machineHostName() + u' ' + bind_.toString() : frontEnd_;
}

// Opens the store first, since the handlers use it as soon as a server listens, then the datagram
// socket, then the servers. If a server cannot listen, stop() takes down those already running.
bool Service::start(QString* error)
{
    if (!QDir().mkpath(membersDir())) {
        if (error)
            *error = QStringLiteral("cannot create ") + membersDir();
        return false;
    }
    if (!store_.open(database(), error))
        return false;
    // Nobody this front-end listed is online before it runs. A SQLite store has no other
    // front-end, so it forgets everyone (rows from before a change of address too).
    store_.clearPresence(store_.engine() == DatabaseUrl::Engine::Sqlite ? QString()
                                                                        : frontEndName());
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
        // The lambda needs its own copy of the member pointer, because `endpoints` is gone once
        // start() returns while the server goes on calling the handler.
        auto handler = e.handler;
        auto* server = new TcpService(
            QLatin1String(e.name), e.limits,
            [this, handler](QTcpSocket* s, QByteArray& b) { return (this->*handler)(s, b); }, this);
        connect(server, &TcpService::connectionDropped, this,
                [this] { ++stats_.connectionsDropped; });
        // Appended before listen() so that stop() also deletes a server that failed to listen.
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

// Can run twice, as when start() fails and the destructor follows, so the server list is cleared
// and web_ is set to null.
void Service::stop()
{
    // Must come first: a running job still uses `this` to post its result.
    kdfPool_.waitForDone();
    for (TcpService* s : std::as_const(servers_))
        delete s;
    servers_.clear();
    delete web_;
    web_ = nullptr;
    store_.close();
}

ServiceStats Service::stats() const
{
    ServiceStats s = stats_;
    // The sender keeps its own count, so it is merged into the copy here and stats_ never holds
    // it.
    s.datagramsSent = datagrams_.sent();
    return s;
}

int Service::onlineCount() const
{
    return store_.listedCount();
}

// --- presence server -------------------------------------------------------------------

TcpService::Verdict Service::onPresence(QTcpSocket* s, QByteArray& buffer)
{
    // `buffer` is left as it is, so the next call sees the whole line once the rest has arrived.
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
    // The nickname must equal the stored one exactly, case included. An unknown number fails as
    // well.
    const auto a = store_.account(number);
    return a && a->nickname == nickname;
}

bool Service::acceptPresence(const PresenceRequest& r)
{
    // Applies to both kinds of request, so an offline line with the wrong nickname changes
    // nothing.
    if (!checkAccount(r.number, r.nickname))
        return false;
    auto known = store_.presence(r.number);
    if (r.kind == PresenceRequest::Kind::Online) {
        // A change of category leaves the old one at once; "A:" lists the member anew.
        if (known && known->category >= 0 && known->category != r.category)
            leaveCategory(*known, false);
        PresenceRow m;
        m.number = r.number;
        m.nickname = r.nickname;
        m.country = r.country;
        m.city = r.city;
        m.productCategories = r.productCategories;
        // Only `accepted` is set from the request. `category` is filled in by registerMember, once
        // the "A:" line arrives.
        m.accepted = r.category;
        return store_.acceptPresence(m, frontEndName());
    }
    // A member without a presence row is already offline, so the request still succeeds and is
    // answered with "O".
    if (known) {
        leaveCategory(*known, true);
        store_.setOffline(r.number);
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
    // Counts every line that parses. One that registerMember, deregisterMember or storeProduct
    // then turns down is counted under requestsRefused too.
    ++stats_.requestsHandled;
    // The conversion gives an IPv4 address that arrives in IPv6-mapped form its plain IPv4 form.
    // The address is stored as text on "A:" and compared on "E:", so both must take the same form.
    const QHostAddress peer(s->peerAddress().toIPv4Address());
    // Stays empty for everything but a product list, so the other requests end without any answer
    // text, even when they are refused.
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
    // The row must match in `accepted` on a first listing or in `category` on a repeated one. The
    // first listing resets `accepted` to -1, so without the second test a client that repeats its
    // "A:" line would be refused.
    auto known = store_.presence(r.number);
    // Only a member that the presence server accepted into this category is listed.
    if (!known || known->nickname != r.nickname ||
        (known->accepted != r.category && known->category != r.category) ||
        !checkAccount(r.number, r.nickname)) {
        ++stats_.requestsRefused;
        return;
    }
    PresenceRow& m = *known;
    // Must run before m.category is overwritten below, since leaveCategory reads the old category
    // from the row.
    if (m.category >= 0 && m.category != r.category)
        leaveCategory(m, false);
    // ipText is what the client says of itself and is passed on to other members. `peer` is the
    // address the connection came from, and the datagrams go there.
    m.ipText = r.ipText;
    m.peer = peer.toString();
    m.country = r.country;
    m.productCategories = r.productCategories;
    m.category = r.category;
    m.accepted = -1;
    // Listed first, read after: of two newcomers at once through two front-ends, the later
    // one always finds the earlier.
    if (!store_.listMember(m, frontEndName())) {
        ++stats_.requestsRefused;
        return;
    }
    store_.setLastIp(m.number, m.ipText);
    const QList<ListedMember> list = store_.listing(m.category);

    // The newcomer hears of everyone already there, then everyone (the newcomer too) of it.
    const QByteArray hello = memberArrived(m.number, m.nickname, m.ipText, m.country, m.city);
    // With three members already listed, the newcomer gets three datagrams here and the loop below
    // sends four more, one of them to the newcomer itself.
    for (const ListedMember& o : list)
        if (o.number != m.number)
            sendMember(memberArrived(o.number, o.nickname, o.ipText, o.country, o.city), m.peer);
    for (const ListedMember& o : list)
        sendMember(hello, o.peer);

    // Everyone who sees the newcomer's products learns that their owner is online.
    const QByteArray online = ownerOnline(m.number, m.ipText);
    // These are the categories that hold the newcomer's products, which may differ from the one it
    // is listed in.
    for (int category : ownerCategories(m))
        for (const ListedMember& o : store_.listing(category))
            sendOwner(online, o.peer);
}

void Service::deregisterMember(const RegistrationLine& r, const QHostAddress& peer)
{
    auto known = store_.presence(r.number);
    // Only the member itself, from where it registered, takes itself off the list.
    if (!known || known->category != r.category || QHostAddress(known->peer) != peer ||
        known->nickname != r.nickname) {
        ++stats_.requestsRefused;
        return;
    }
    leaveCategory(*known, true);
    store_.setOffline(r.number);
}

// Takes the member off its category's list and tells those who remain. The caller's row is changed
// too: its category is -1 afterwards, so a second call does nothing. A member that is not listed
// causes no datagrams at all, not even the owner's.
void Service::leaveCategory(PresenceRow& m, bool ownerGoesOffline)
{
    if (m.category < 0)
        return;
    // Kept aside because m.category is reset before the remaining members are looked up.
    const int category = m.category;
    // Unlisting comes before the listing is read, so the member leaving is not among those told of
    // it.
    store_.unlistMember(m.number);
    m.category = -1;
    const QByteArray gone = memberLeft(m.number);
    for (const ListedMember& o : store_.listing(category))
        sendMember(gone, o.peer);
    if (ownerGoesOffline) {
        const QByteArray offline = ownerOffline(m.number);
        for (int c : ownerCategories(m))
            for (const ListedMember& o : store_.listing(c))
                if (o.number != m.number)
                    sendOwner(offline, o.peer);
    }
}

// Joins the categories the client named with those of its stored products, so viewers of a stored
// product are reached even if the client left its category out.
QList<int> Service::ownerCategories(const PresenceRow& m) const
{
    QList<int> out = m.productCategories;
    appendUnique(out, store_.productCategoriesOf(m.number));
    return out;
}

void Service::sendMember(const QByteArray& datagram, const QString& peer)
{
    // Text that is empty or no address gives a null QHostAddress, and that member is skipped
    // without an error.
    const QHostAddress to(peer);
    if (!to.isNull())
        datagrams_.send(datagram, to, config_.memberDatagramPort);
}

void Service::sendOwner(const QByteArray& datagram, const QString& peer)
{
    // Same rule as sendMember, but owner news goes to a port of its own.
    const QHostAddress to(peer);
    if (!to.isNull())
        datagrams_.send(datagram, to, config_.ownerDatagramPort);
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
        e.ownerOnline = p.ownerOnline;
        e.ownerIp = e.ownerOnline             ? p.ownerIp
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
    // The date is the service's own day in UTC, not one the client sent, and each new send of a
    // product sets it afresh.
    p.date = QDateTime::currentDateTimeUtc().toString(QStringLiteral("dd/MM/yy"));
    return store_.putProduct(p);
}

// --- notice host -----------------------------------------------------------------------

TcpService::Verdict Service::onNotice(QTcpSocket* s, QByteArray& buffer)
{
    const auto line = takeLine(buffer);
    if (!line)
        return TcpService::Verdict::NeedMore;
    // Any other line gets an empty answer, not a wait for more input.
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
    // The client may disconnect while the key is being derived. QPointer turns null when the
    // socket is destroyed, so the queued reply never holds a dangling pointer.
    QPointer<QTcpSocket> socket(s);
    // The key derivation is slow on purpose; it runs beside the servers, never in their way.
    if (const auto* n = std::get_if<NewUserRequest>(&*request)) {
        Account a;
        a.nickname = tv::sanitizeNickname(n->nickname);
        // The parser admits 60 characters here and 32 for the city, but 58 and 31 are kept: a
        // 32-character city loses its last one.
        a.email = n->email.left(58);
        a.country = n->country;
        a.city = n->city.left(31);
        const QByteArray password = n->password;
        const int iterations = config_.kdfIterations;
        // The worker only computes the hash. The store and the socket are touched in the inner
        // lambda, which the queued call runs on the thread of `this`. Everything is captured by
        // value because this function has returned by then.
        kdfPool_.start([this, socket, a, password, iterations] {
            const PasswordHash hash = hashPassword(password, iterations);
            QMetaObject::invokeMethod(
                this,
                [this, socket, a, hash] {
                    const qint64 number = store_.createAccount(a, hash);
                    if (number > 0)
                        emit accountCreated(number);
                    // The new number is the whole answer, in plain digits. An empty answer tells
                    // the client that no account was created.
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
    // An unknown number gets the same ">" as a wrong password.
    if (!account || !stored) {
        TcpService::finish(s, ">");
        return TcpService::Verdict::Done;
    }
    const QByteArray password = r.password;
    // Built before the job starts, so the worker needs no access to the store. "Bob" of country 1
    // in "Rome" gives "^Bob^1^Rome^".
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
                       const DatabaseUrl& database, QString* error)
{
    Store store;
    if (!store.open(database, error))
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
    // Must precede sent(), so that datagrams still waiting go out before they are counted and the
    // sender is destroyed.
    sender.flush();
    return int(sender.sent());
}

} // namespace tvs
