/*
 * Brings a cast of simulated members online against the running service and coordinates what they
 * do as a group. start() gives each profile an account, a loopback address and a DemoMember, then
 * sets up the shared mail office and the timers; online and failure signals later feed settle(),
 * which decides when ready() is emitted. The sets of crowd numbers and addresses, together with
 * the shared budgets, keep members from treating each other as visitors and from all answering the
 * same person. leave() takes everyone offline while the event loop keeps running.
 */
#include "DemoCrowd.h"

#include "DemoMail.h"
#include "DemoMember.h"
#include "DemoPeer.h"
#include "Kdf.h"
#include "OnlineSession.h"
#include "tv/LoopbackAddress.h"

#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <algorithm>

namespace tvs::demo
{

namespace
{

constexpr quint32 kLoopbackNet = 0x7f000000;
constexpr quint32 kLoopbackMask = 0xff000000;

// The account of a demo member: the one recorded last time while the service still holds it
// under the same nickname, else a new one. Nobody logs in as a demo member, so its password
// is 192 random bits, forgotten at once; slow hashing adds nothing to that, and a dozen
// accounts need not hold up the start.
constexpr int kDemoKdfIterations = 1000;

qint64 demoAccount(Store& store, QSettings& numbers, const DemoProfile& p, int country)
{
    // A nickname without an entry reads as 0 and falls through to a new account.
    const qint64 kept = numbers.value(p.nickname).toLongLong();
    if (kept > 0) {
        const auto a = store.account(kept);
        if (a && a->nickname == p.nickname)
            return kept;
    }
    Account a;
    a.nickname = p.nickname;
    a.email = p.email;
    a.country = country;
    a.city = p.city;
    QByteArray password(24, '\0');
    // fillRange() counts 32-bit words, so the 24 bytes are 6 of them. Base64 then turns them into
    // printable text for hashing.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(password.data()),
                                          password.size() / 4);
    const qint64 number =
        store.createAccount(a, hashPassword(password.toBase64(), kDemoKdfIterations));
    // A failed creation is not recorded, so the next run tries again; the caller sees the same
    // number and skips the member.
    if (number > 0)
        numbers.setValue(p.nickname, number);
    return number;
}

// Products the service still lists for a demo member that its profile no longer offers (an
// earlier cast's) are withdrawn, so that every listed product has its page.
void withdrawStale(Store& store, qint64 number, const DemoProfile& p, int category)
{
    for (int c : store.productCategoriesOf(number)) {
        for (const Product& listed : store.productsInCategory(c)) {
            if (listed.owner != number)
                continue;
            // Both name and category must match: a product still offered, but listed under a
            // category the member has since left, is withdrawn as well.
            const bool offered = c == category && std::any_of(p.products.begin(), p.products.end(),
                                                              [&](const DemoProduct& d) {
                                                                  return d.name == listed.name;
                                                              });
            if (!offered)
                store.removeProduct(number, c, listed.name);
        }
    }
}

} // namespace

DemoCrowd::DemoCrowd(Store& store, ServiceConfig config, QHostAddress bind, QString dataDir,
                     QString membersDir, QObject* parent)
    : QObject(parent), store_(store), config_(std::move(config)), bind_(std::move(bind)),
      dataDir_(std::move(dataDir)), membersDir_(std::move(membersDir))
{
    readyTimer_.setSingleShot(true);
    // The fallback for members that neither come online nor fail. readySignalled_ is shared with
    // settle(), so ready() goes out once whichever of the two comes first.
    connect(&readyTimer_, &QTimer::timeout, this, [this] {
        if (!readySignalled_) {
            readySignalled_ = true;
            emit problem(QStringLiteral("only %1 of %2 demo members came online in time")
                             .arg(onlineCount())
                             .arg(size()));
            emit ready();
        }
    });
    // Single-shot and armed again after every line, so that each pause gets a new random length.
    roomTimer_.setSingleShot(true);
    connect(&roomTimer_, &QTimer::timeout, this, [this] {
        sayRoomLine();
        armRoomTimer();
    });
}

DemoCrowd::~DemoCrowd()
{
    mail_.reset(); // its worker ends before the members go
}

void DemoCrowd::setMailInterval(std::chrono::milliseconds interval)
{
    mailInterval_ = std::max(interval, std::chrono::milliseconds(50));
    // Before start() there is no mail office yet; start() passes the stored interval on when it
    // creates one.
    if (mail_)
        mail_->setInterval(mailInterval_);
}

void DemoCrowd::setAnswerDelay(std::chrono::milliseconds delay)
{
    answerDelay_ = delay;
    for (const auto& m : members_)
        m->peer().setAnswerDelay(delay);
}

void DemoCrowd::setRoomInterval(std::chrono::milliseconds interval)
{
    // The lower limit also keeps the bound that armRoomTimer() gives the random generator above
    // zero.
    roomInterval_ = std::max(interval, std::chrono::milliseconds(50));
    if (roomTimer_.isActive())
        armRoomTimer();
}

int DemoCrowd::onlineCount() const
{
    int n = 0;
    for (const auto& m : members_)
        n += m->isOnline() ? 1 : 0;
    return n;
}

// Hands out the next usable loopback address and leaves the cursor on it, so the following call
// continues from there. Empty when 2000 steps, skipped ones included, find none with all the
// listed ports free.
QString DemoCrowd::nextAddress(quint32* cursor) const
{
    const QList<quint16> tcp{1360, 1361, 1389, 1856};
    const QList<quint16> udp{config_.memberDatagramPort, config_.ownerDatagramPort, 1355, 1356};
    for (int tries = 0; tries < 2000; ++tries) {
        ++*cursor;
        if ((*cursor & kLoopbackMask) != kLoopbackNet)
            *cursor = kLoopbackNet | 0x00000101;
        const quint32 last = *cursor & 0xff;
        if (last == 0 || last == 255)
            continue;
        const QHostAddress a(*cursor);
        if (tv::loopbackPortsFree(a, tcp, udp))
            return a.toString();
    }
    return {};
}

bool DemoCrowd::start(QString* error)
{
    const QString home = dataDir_ + QStringLiteral("/demo");
    if (!QDir().mkpath(home)) {
        if (error)
            *error = QStringLiteral("cannot create ") + home;
        return false;
    }
    QSettings numbers(home + QStringLiteral("/members.ini"), QSettings::IniFormat);
    numbers.beginGroup(QStringLiteral("Numbers"));

    const bool loopback = (bind_.toIPv4Address() & kLoopbackMask) == kLoopbackNet;
    const QString host = loopback ? bind_.toString() : QStringLiteral("127.0.0.1");
    quint32 cursor = QHostAddress(host).toIPv4Address();

    tv::ServiceSettings settings;
    settings.presenceHost = settings.requestHost = settings.noticeHost = settings.registrationHost =
        settings.ftpHost = settings.webSiteHost = host;
    settings.presencePort = config_.presencePort;
    settings.requestPort = config_.requestPort;
    settings.noticePort = config_.noticePort;
    settings.registrationPort = config_.registrationPort;
    settings.ftpPort = config_.ftpPort;
    settings.webSitePort = config_.webSitePort;
    settings.closeWord = config_.closeWord;
    settings.closeCode = config_.closeCode;
    settings.ftpUser = config_.ftpUser;
    settings.ftpPassword = config_.ftpPassword;

    QStringList problems;
    // A profile that cannot be set up is noted and left out, so the rest of the cast still starts.
    // Such a member never enters members_, and neither size() nor ready() waits for it.
    for (const DemoProfile& p : demoCast()) {
        const int category = categoryId(p.categoryRoot, p.categoryEntry);
        const int country = countryIndex(p.country);
        if (category < 0 || country < 0) {
            problems << p.nickname + QStringLiteral(": no such category or country");
            continue;
        }
        const qint64 number = demoAccount(store_, numbers, p, country);
        const QString address = nextAddress(&cursor);
        if (number <= 0 || address.isEmpty()) {
            problems << p.nickname + QStringLiteral(": no account or no free loopback address");
            continue;
        }
        withdrawStale(store_, number, p, category);
        DemoSetup s;
        s.profile = p;
        s.identity =
            tv::Identity{QString::number(number), p.nickname, QString::number(country), p.city};
        s.category = category;
        s.address = address;
        s.root = home + u'/' + p.nickname;
        s.publishDir = membersDir_ + u'/' + QString::number(number);
        s.settings = settings;
        s.memberPort = config_.memberDatagramPort;
        s.ownerPort = config_.ownerDatagramPort;
        // These callbacks hold this, which is sound because the crowd owns its members through
        // members_.
        s.crowdAddress = [this](const QString& ip) { return isCrowdAddress(ip); };
        s.claimPublicAnswer = [this](const QString& ip) { return claimPublicAnswer(ip); };
        addresses_.insert(address);
        numbers_.insert(int(number));
        auto member = std::make_unique<DemoMember>(s);
        QString why;
        if (!member->start(&why)) {
            problems << why;
            continue;
        }
        // The object stays where it is when the unique_ptr moves into the vector, so the handlers
        // may keep this plain pointer.
        DemoMember* m = member.get();
        m->peer().setAnswerDelay(answerDelay_);
        connect(m, &DemoMember::online, this, [this, m] { settle(m); });
        connect(m, &DemoMember::membersChanged, this, [this, m] { greetNewcomers(m); });
        connect(m, &DemoMember::problem, this, &DemoCrowd::problem);
        // A failure settles the member too; otherwise one that cannot come online would hold up
        // ready() until the timeout.
        connect(m, &DemoMember::failed, this, [this, m](const QString& text) {
            emit problem(text);
            settle(m);
        });
        members_.push_back(std::move(member));
    }
    numbers.sync();
    // Deferred to the event loop, so the signals arrive after start() has returned to its caller.
    for (const QString& p : std::as_const(problems))
        QTimer::singleShot(0, this, [this, p] { emit problem(p); });
    if (members_.empty()) {
        if (error)
            *error = QStringLiteral("no demo member could start: ") + problems.join(u"; ");
        return false;
    }
    // Their offline messages, collected through the FTP library in an office of their own.
    tv::ServiceSettings office = settings;
    office.bindAddress = host;
    mail_ = std::make_unique<DemoMail>(home + QStringLiteral("/Office"), office, membersDir_);
    mail_->setInterval(mailInterval_);
    for (const auto& m : members_)
        mail_->addBox({m->setup().identity.nickname, m->setup().identity.number});
    // A sender counts as a fellow when number and nickname belong to the same account and that
    // account is not the crowd's, which keeps the members from writing to each other without end.
    mail_->setFellowCheck([this](const QString& number, const QString& nickname) {
        const auto a = store_.account(number.toLongLong());
        return a && a->nickname == nickname && !numbers_.contains(number.toInt());
    });
    connect(mail_.get(), &DemoMail::problem, this, &DemoCrowd::problem);
    QString why;
    // Without the mail office the crowd still runs, so this is reported as a problem and start()
    // succeeds.
    if (!mail_->start(&why))
        QTimer::singleShot(0, this, [this, why] { emit problem(why); });

    readyTimer_.start(kReadyTimeout);
    armRoomTimer();
    return true;
}

void DemoCrowd::greetNewcomers(DemoMember* member)
{
    if (!member->isOnline())
        return;
    for (const auto& r : member->members().records()) {
        // A record without a nickname is passed over before the budget is touched, so the newcomer
        // can still be greeted once a later change supplies one.
        if (numbers_.contains(r.number) || r.nickname.isEmpty())
            continue;
        if (greeted_.used(QString::number(r.number), steadyNowMs()) > 0)
            continue;
        // greeted_ is shared by the whole crowd and taken before the delay: neither another member
        // nor a further list change within the 1.5 seconds schedules a second greeting.
        if (greeted_.take(QString::number(r.number), steadyNowMs()) == 0)
            continue;
        const QString nickname = r.nickname;
        // The member may be gone when the timer fires, and its records may have changed, hence the
        // guarded pointer and the copied nickname.
        QPointer<DemoMember> greeter(member);
        QTimer::singleShot(kGreetDelay, this, [this, greeter, nickname] {
            if (greeter)
                greeter->greet(nickname, numbers_);
        });
    }
}

// Decides which member may answer a public voice message: the first to ask for an address gets
// true, the others are refused for the next 30 seconds.
bool DemoCrowd::claimPublicAnswer(const QString& ip)
{
    const qint64 now = steadyNowMs();
    // Both budgets are looked at before either is taken, so a refusal by one does not use up the
    // other. The 4 must agree with the size of publicDaily_.
    if (publicNow_.used(ip, now) > 0 || publicDaily_.used(ip, now) >= 4)
        return false;
    return publicNow_.take(ip, now) > 0 && publicDaily_.take(ip, now) > 0;
}

void DemoCrowd::settle(const DemoMember* member)
{
    // A member is settled once online or once it has failed (each counts once).
    settled_.insert(member);
    // settled_ is a set, so a member that comes online and fails later is not counted twice.
    if (readySignalled_ || settled_.size() < size())
        return;
    readySignalled_ = true;
    readyTimer_.stop();
    emit ready();
}

void DemoCrowd::armRoomTimer()
{
    const qint64 ms = roomInterval_.count();
    // Half the interval plus a random part below a whole one: 40000 ms gives pauses from 20000 to
    // 59999 ms.
    roomTimer_.start(std::chrono::milliseconds(ms / 2 + QRandomGenerator::global()->bounded(ms)));
}

void DemoCrowd::sayRoomLine()
{
    QSet<int> crowd;
    for (const auto& m : members_)
        crowd.insert(m->setup().identity.number.toInt());
    // Only where someone other than the crowd listens.
    std::vector<DemoMember*> speakers;
    for (const auto& m : members_) {
        if (!m->isOnline())
            continue;
        for (const auto& r : m->members().records()) {
            if (!crowd.contains(r.number)) {
                speakers.push_back(m.get());
                // One outsider is enough; going on would enter the member several times and favour
                // it in the draw.
                break;
            }
        }
    }
    if (speakers.empty())
        return;
    speakers[QRandomGenerator::global()->bounded(int(speakers.size()))]->sayRoomLine(crowd);
}

void DemoCrowd::leave(std::chrono::milliseconds timeout)
{
    if (mail_)
        mail_->stop();
    roomTimer_.stop();
    readyTimer_.stop();
    int gone = 0;
    QEventLoop loop;
    for (const auto& m : members_) {
        // Connected before any member is told to leave, as a signal sent during leave() would
        // otherwise be missed. The local loop is the context, so a member leaving after the
        // timeout no longer reaches these local variables.
        connect(m.get(), &DemoMember::left, &loop, [&] {
            if (++gone == size())
                loop.quit();
        });
    }
    for (const auto& m : members_)
        m->leave();
    // If all have left already, quit() was called before exec() and had no effect; entering the
    // loop now would wait out the whole timeout.
    if (gone < size()) {
        QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace tvs::demo
