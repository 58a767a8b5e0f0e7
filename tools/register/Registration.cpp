#include "Registration.h"

#include "IdFile.h"
#include "Tv_Countries.h"
#include "Tv_Ftp.h"
#include "tv/Caret.h"

#include <QThread>

namespace tv::reg
{

bool writeFirstIdFile(const QString& path, const Result& result)
{
    tv::client::IdCard card = tv::client::cardFromIdentity(result.identity);
    // The identity holds no e-mail, so it is added here; after a restored registration
    // result.email is empty.
    card[tv::client::IdField::Email] = result.email;
    return tv::client::writeIdFile(path, card);
}

Registration::Registration(tv::ServiceSettings settings, tv::IdentityStore store, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), store_(std::move(store))
{
    limits_.connectTimeoutMs = 15000;
    // The server derives a key from the password before it answers.
    limits_.idleTimeoutMs = 30000;
    limits_.localAddress = settings_.bindHostAddress();
}

Registration::~Registration()
{
    delete exchange_;
    if (worker_) {
        // The FTP library ends every wait after its time-out; the fetch cannot outlive it.
        worker_->wait();
        // Destroying a QThread that is still running ends the program, so this must follow wait().
        delete worker_;
    }
}

void Registration::setLimits(int connectTimeoutMs, int idleTimeoutMs)
{
    // exchange() copies limits_ when it starts, so new values count from the next attempt on.
    limits_.connectTimeoutMs = connectTimeoutMs;
    limits_.idleTimeoutMs = idleTimeoutMs;
}

Start Registration::registerNewUser(const NewUserForm& typed)
{
    if (busy_)
        return Start::Busy;
    if (store_.read())
        return Start::AlreadyRegistered;
    const tv::Identity partial = store_.stored();
    // A key left behind by a registration that stopped half way is cleared.
    if (!partial.number.isEmpty() && !partial.nickname.isEmpty() && !partial.country.isEmpty() &&
        partial.city.isEmpty())
        store_.remove();
    const auto used = usedNewUserValues(typed);
    if (!used)
        return Start::MissingField;
    const NewUserForm values = *used;
    exchange(newUserRequest(values), kNewUserReplyMax, [this, values](const ExchangeResult& r) {
        // A reply over the limit is still read, since the parser looks at no more than its first
        // 12 bytes.
        const auto number = r.status == ExchangeStatus::Ok || r.status == ExchangeStatus::TooLarge
                                ? parseNewUserReply(r.bytes)
                                : std::nullopt;
        if (!number) {
            finishWith({Outcome::Failed, {}, {}});
            return;
        }
        const tv::Identity id{QString::number(*number), values.nickname,
                              QString::number(values.country), values.city};
        // The || stops at the first failure, so writeGesso runs only after the identity has been
        // written.
        if (!store_.write(id) || !store_.writeGesso(QStringLiteral("0"))) {
            finishWith({Outcome::StoreFailed, {}, {}});
            return;
        }
        finishWith({Outcome::Registered, id, values.email});
    });
    return Start::Exchanging;
}

Start Registration::registerUser(const RegisteredForm& typed)
{
    if (busy_)
        return Start::Busy;
    if (store_.exists())
        return Start::IdentityPresent;
    const auto used = usedRegisteredValues(typed);
    if (!used)
        return Start::MissingField;
    // Gives the number in plain form for the store: "00123" becomes 123, and text without digits
    // becomes 0, which fails after the reply.
    const qint64 number = leadingNumber(tv::toWire(used->number));
    exchange(registeredUserRequest(*used), kRegisteredReplyMax,
             [this, number](const ExchangeResult& r) {
                 const RegisteredReply reply =
                     r.status == ExchangeStatus::Ok || r.status == ExchangeStatus::TooLarge
                         ? parseRegisteredReply(r.bytes, func32_Get_CountrNameNum())
                         : RegisteredReply{ReplyFailure{}};
                 if (std::holds_alternative<WrongPassword>(reply)) {
                     finishWith({Outcome::WrongPassword, {}, {}});
                     return;
                 }
                 const auto* restored = std::get_if<RestoredIdentity>(&reply);
                 if (!restored || number <= 0) {
                     finishWith({Outcome::Failed, {}, {}});
                     return;
                 }
                 const tv::Identity id{QString::number(number), restored->nickname,
                                       QString::number(restored->country), restored->city};
                 if (!store_.write(id) || !store_.writeGesso(QStringLiteral("0"))) {
                     finishWith({Outcome::StoreFailed, {}, {}});
                     return;
                 }
                 restoreProductList({Outcome::Registered, id, {}});
             });
    return Start::Exchanging;
}

void Registration::exchange(const QByteArray& request, qsizetype replyMax,
                            std::function<void(const ExchangeResult&)> done)
{
    busy_ = true;
    auto* x = new RawExchange(this);
    exchange_ = x;
    // Connected before start(), so an early finish is not missed. The object is still emitting its
    // signal in the handler, so deleteLater puts off its deletion.
    connect(x, &RawExchange::finished, this, [this, x, done](const ExchangeResult& r) {
        x->deleteLater();
        done(r);
    });
    ExchangeLimits limits = limits_;
    limits.maxBytes = replyMax;
    x->start(settings_.registrationHost, settings_.registrationPort, request, limits);
}

void Registration::restoreProductList(Result result)
{
    // The FTP library blocks; it runs beside the window. Its result is not looked at.
    const QByteArray host = tv::toWire(settings_.ftpHost);
    const QByteArray user = tv::toWire(settings_.ftpUser);
    const QByteArray password = tv::toWire(settings_.ftpPassword);
    // The folder is the number as the server knew it, never the raw text typed.
    const QByteArray folder = tv::toWire(result.identity.number);
    worker_ = QThread::create([host, user, password, folder] {
        func32_GetOffLinePron(nullptr, host.constData(), user.constData(), password.constData(),
                              folder.constData());
    });
    connect(worker_, &QThread::finished, this, [this, result] {
        worker_->deleteLater();
        worker_ = nullptr;
        finishWith(result);
    });
    worker_->start();
}

void Registration::finishWith(Result result)
{
    // Cleared before the signal, because RegisterWindow::onFinished reads busy() through
    // setGroupEnabled to decide whether the form opens again.
    busy_ = false;
    emit finished(result);
}

} // namespace tv::reg
