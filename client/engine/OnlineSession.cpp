/*
 * Drives presence in a category and keeps the member and product lists that go with it. Going
 * online or offline runs a PresenceExchange whose outcome sets online_, the categories and the
 * display state; an accepted exchange then hands follow-up lines to the request queue. The product
 * list arrives as a file that is loaded when the queue's connection closes, while two UDP sockets
 * feed changes to members and owners. closing_ spans these steps: once set, whichever step ends
 * the offline sequence clears it and emits destroyRequested.
 */
#include "OnlineSession.h"

#include "PresenceLines.h"
#include "tv/Caret.h"

#include <QFile>
#include <QHostInfo>

#include <memory>

namespace tv::client
{

namespace
{

// Country indices 0 to 236 have a flag, each starting as shown. parseProductListFile shows
// products whose index lies outside that range.
constexpr int kCountries = 237;
const QString kHint = QStringLiteral("<- Click to select a category.");

} // namespace

OnlineSession::OnlineSession(Identity identity, ServiceSettings settings, QString root,
                             quint16 memberPort, quint16 ownerPort, QObject* parent)
    : QObject(parent), identity_(std::move(identity)), settings_(std::move(settings)),
      root_(std::move(root)), memberPort_(memberPort), ownerPort_(ownerPort),
      countryFilter_(kCountries, true)
{
    queue_ = std::make_unique<RequestQueue>(settings_.requestHost, settings_.requestPort,
                                            settings_.bindHostAddress(), root_);
    connect(queue_.get(), &RequestQueue::connectionClosed, this, &OnlineSession::loadProductList);
    // Ends a closing that waits for its deregistration line, whether the line was done or dropped.
    // closing_ is cleared before the signal, so a second event from the queue does not ask for
    // destruction again.
    auto endOfClosing = [this] {
        if (closing_) {
            closing_ = false;
            emit destroyRequested();
        }
    };
    connect(queue_.get(), &RequestQueue::registrationLineDone, this, endOfClosing);
    connect(queue_.get(), &RequestQueue::dropped, this, endOfClosing);
    connect(&memberSocket_, &QUdpSocket::readyRead, this, &OnlineSession::readMembers);
    connect(&ownerSocket_, &QUdpSocket::readyRead, this, &OnlineSession::readOwners);
    resolveServiceHosts();
}

OnlineSession::~OnlineSession() = default;

QString OnlineSession::pronPath() const
{
    return root_ + QStringLiteral("/Www/Pron.tvr");
}

bool OnlineSession::startListeners()
{
    // Both binds are tried before the results are combined, so a failure of the first still leaves
    // the second listener open.
    const QHostAddress bind = settings_.bindHostAddress();
    const bool a = memberSocket_.bind(bind, memberPort_);
    const bool b = ownerSocket_.bind(bind, ownerPort_);
    return a && b;
}

void OnlineSession::stopListeners()
{
    memberSocket_.close();
    ownerSocket_.close();
}

void OnlineSession::setCategories(const QString& current, const QString& previous)
{
    current_ = current;
    previous_ = previous;
}

void OnlineSession::chooseCategory(int id)
{
    // The old category must be saved before it is overwritten: going from 12 to 40 sends 40 as the
    // new and 12 as the previous one.
    previous_ = current_;
    current_ = QString::number(id);
    goOnline();
}

void OnlineSession::goOnline()
{
    startExchange(true);
}

void OnlineSession::goOffline()
{
    startExchange(false);
}

void OnlineSession::startExchange(bool goingOnline)
{
    emit exchangeStarted();
    // The line is built later, once the connection stands. These copies fix the identity and
    // categories as of now, whatever changes in the meantime; only the ids are read from the file
    // at that later point.
    const Identity id = identity_;
    const QString current = current_, previous = previous_;
    const QString pron = pronPath();
    PresenceExchange::LineBuilder line;
    if (goingOnline)
        line = [=] { return presenceOnlineLine(id, current, previous, readPronIds(pron)); };
    else
        line = [=] { return presenceOfflineLine(id, current, readPronIds(pron)); };
    auto* ex = new PresenceExchange(settings_.presenceHost, settings_.presencePort,
                                    settings_.bindHostAddress(), std::move(line), this);
    // Whichever way the exchange ends, a display state follows, so the busy animation and
    // its sound always stop.
    auto settled = std::make_shared<bool>(false);
    connect(ex, &PresenceExchange::sent, this, &OnlineSession::exchangeSent);
    // The exchange emits finished after every outcome signal. The flag, shared by the handlers,
    // tells the finished handler that the outcome is already dealt with, which leaves it the wait
    // that ran out after sending and the connection closed without an answer.
    auto failure = [this, goingOnline, settled] {
        *settled = true;
        // The two directions fail differently: a failed attempt to go online ends offline, while a
        // failed attempt to go offline leaves the session online.
        goingOnline ? setOffline() : offlineFailed();
    };
    connect(ex, &PresenceExchange::failed, this, failure);
    connect(ex, &PresenceExchange::receiveError, this, failure);
    // This has to precede start(), which arms the timer. The one interval covers lookup,
    // connection and answer together.
    ex->setConnectTimeout(presenceWait_);
    connect(ex, &PresenceExchange::answered, this, [this, goingOnline, settled](char first) {
        *settled = true;
        goingOnline ? onOnlineAnswer(first) : onOfflineAnswer(first);
    });
    connect(ex, &PresenceExchange::finished, this, [this, goingOnline, settled] {
        if (!*settled)
            goingOnline ? unanswered() : offlineFailed();
    });
    // The exchange is still running its own code when it emits finished, so it is deleted from the
    // event loop and not on the spot.
    connect(ex, &PresenceExchange::finished, ex, &QObject::deleteLater);
    ex->start();
}

void OnlineSession::setOffline()
{
    online_ = false;
    // With "-1" as the category, refreshProducts sends nothing until another one is set.
    current_ = QStringLiteral("-1");
    emit displayState(Display::Offline);
}

void OnlineSession::setOnline()
{
    online_ = true;
    emit displayState(Display::Online);
}

void OnlineSession::unanswered()
{
    // An answer that is neither "O" nor "K", or none within the wait: the busy state ends
    // and everything else stays as it was, the categories included, so " Go OnLine" sends
    // the same line again.
    emit displayState(online_ ? Display::Online : Display::Offline);
}

void OnlineSession::offlineFailed()
{
    setOnline();
    // The service drops members that stay silent: a closing window need not wait for it.
    if (closing_) {
        closing_ = false;
        emit destroyRequested();
    }
}

void OnlineSession::onOnlineAnswer(char first)
{
    if (first == 'O') {
        members_.clear();
        emit membersChanged(true);
        online_ = true;
        emit displayState(Display::Online);
        emit onlineLed(true);
        // The ids are read afresh here, so the registration carries the file's present content,
        // which may differ from what the presence line held.
        const std::vector<int> ids = readPronIds(pronPath());
        const int category = current_.toInt();
        queue_->queueRegistration(identity_.number, category, identity_.nickname,
                                  productCategoryText(ids), int(ids.size()), identity_.country,
                                  settings_.localIpText());
        queue_->queueProductListRequest(category);
    } else if (first == 'K') {
        setOffline();
    } else {
        unanswered();
    }
}

void OnlineSession::onOfflineAnswer(char first)
{
    if (first == 'O') {
        // The deregistration below needs the category that is being left, and current_ is reset
        // before that line is queued.
        const QString kept = current_;
        members_.clear();
        emit membersChanged(true);
        online_ = false;
        current_ = previous_ = QStringLiteral("-1");
        emit displayState(Display::Offline);
        emit onlineLed(false);
        products_.clear();
        emit productsEmptied();
        const std::vector<int> ids = readPronIds(pronPath());
        // Without published ids a closing window has no deregistration to wait for and ends here.
        // With ids, and once the line is queued, the end comes from the queue's
        // registrationLineDone or dropped signal, connected in the constructor.
        if (closing_ && ids.empty()) {
            closing_ = false;
            emit destroyRequested();
            return;
        }
        const bool queued = queue_->queueDeregistration(
            identity_.number, kept.toInt(), identity_.nickname, productCategoryText(ids),
            int(ids.size()), identity_.country);
        // A refused line never goes out; a closing window must not wait for it.
        if (!queued && closing_) {
            closing_ = false;
            emit destroyRequested();
        }
    } else {
        offlineFailed();
    }
}

void OnlineSession::refreshProducts()
{
    // The reset value "-1" and text that is not a number, which toInt() turns into 0, both fail
    // this test.
    if (current_.toInt() > 0)
        queue_->queueProductListRequest(current_.toInt());
}

void OnlineSession::loadProductList()
{
    // The list is emptied before the file is opened, so a missing, unreadable or empty file leaves
    // no products and only productsEmptied goes out.
    products_.clear();
    emit productsEmptied();
    const QString path = RequestQueue::productListFileName(root_, current_.toInt());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.read(RequestQueue::kProductListMaxBytes);
    file.close();
    auto records = parseProductListFile(content, countryFilter_);
    // Each file is used once: removing it keeps a later connectionClosed from loading the same
    // list again.
    QFile::remove(path);
    if (!records.empty()) {
        products_.assign(std::move(records));
        emit productsChanged();
    }
}

void OnlineSession::readMembers()
{
    // A burst of announcements redraws the view once, after the last of them.
    bool changed = false, rebuilt = false;
    // The loop must drain the socket, because QUdpSocket does not emit readyRead for new datagrams
    // while earlier ones wait unread.
    while (memberSocket_.hasPendingDatagrams()) {
        QHostAddress sender;
        QByteArray d(kMemberDatagramMax, '\0');
        const qint64 n = memberSocket_.readDatagram(d.data(), d.size(), &sender);
        // Announcements are obeyed only from the service: any host can reach this port.
        if (n <= 0 || !fromService(sender))
            continue;
        // The buffer was allocated at full size and filled with zeros; cutting it to the received
        // length keeps that padding from the parser.
        d.truncate(n);
        const MemberAnnouncement a = parseMemberAnnouncement(d);
        if (const auto* came = std::get_if<MemberCame>(&a)) {
            // A member already listed is still updated when the list is full; only new numbers are
            // turned away.
            if (!members_.byNumber(came->member.number) &&
                members_.size() >= MemberList::kMaxMembers)
                continue; // the list is full: a flood of invented members stops here
            const bool added = members_.upsert(came->member);
            changed = true;
            rebuilt = rebuilt || added;
            emit beep();
        } else if (const auto* left = std::get_if<MemberLeft>(&a)) {
            members_.remove(left->number);
            // A departure always asks for a rebuild, whereas an arrival does so only when upsert
            // added a row.
            changed = rebuilt = true;
            emit beep();
        } else if (const auto* close = std::get_if<RemoteClose>(&a)) {
            // An empty close word in the settings switches remote closing off; otherwise word and
            // code must both match.
            if (!settings_.closeWord.isEmpty() && close->word == settings_.closeWord &&
                close->code == settings_.closeCode)
                emit remoteCloseRequested();
        }
    }
    if (changed)
        emit membersChanged(rebuilt);
}

void OnlineSession::readOwners()
{
    bool changed = false;
    while (ownerSocket_.hasPendingDatagrams()) {
        QHostAddress sender;
        QByteArray d(kOwnerDatagramMax, '\0');
        const qint64 n = ownerSocket_.readDatagram(d.data(), d.size(), &sender);
        if (n <= 0 || !fromService(sender))
            continue;
        d.truncate(n);
        const OwnerState s = parseOwnerState(d);
        int marked = 0;
        if (const auto* on = std::get_if<OwnerOnline>(&s))
            marked = products_.markOnline(on->number, on->ip);
        else if (const auto* off = std::get_if<OwnerOffline>(&s))
            marked = products_.markOffline(off->number);
        else
            continue;
        // The beep sounds for each valid owner state, but the view is redrawn only if a listed
        // product belongs to that owner.
        changed = changed || marked > 0;
        emit beep();
    }
    if (changed)
        emit productsChanged();
}

void OnlineSession::resolveServiceHosts()
{
    for (const QString& host : settings_.serviceHosts()) {
        QHostAddress a;
        // A literal address counts at once. A host name counts only after its lookup returns, and
        // until then fromService rejects datagrams from it.
        if (a.setAddress(host)) {
            serviceAddresses_.insert(a.toIPv4Address());
            continue;
        }
        // Passing this as the context means the callback is not run once the session has been
        // destroyed.
        QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            for (const QHostAddress& a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol)
                    serviceAddresses_.insert(a.toIPv4Address());
            }
        });
    }
}

bool OnlineSession::fromService(const QHostAddress& sender) const
{
    bool ok = false;
    // ok stays false for a sender that has no IPv4 form, and such a sender is rejected.
    const quint32 v4 = sender.toIPv4Address(&ok);
    return ok && serviceAddresses_.contains(v4);
}

} // namespace tv::client
