#pragma once
// The registration itself, without windows: the checks against the stored identity, the
// exchange with the registration server, storing the identity and, for a registered user,
// fetching the published product list back from the FTP host. The exchange never blocks
// the caller's thread: the result comes as a signal.

#include "RegisterProtocol.h"

#include "tv/Identity.h"
#include "tv/PageView.h"
#include "tv/ServiceSettings.h"

#include <QObject>
#include <QPointer>

class QThread;

namespace tv::reg
{

// What a press of "Register" led to at once.
enum class Start {
    Exchanging,        // the exchange runs; finished() follows
    AlreadyRegistered, // a whole identity is stored: nothing sent
    IdentityPresent,   // (registered user) an identity, whole or not, is stored: nothing sent
    MissingField,      // a text is empty: nothing sent, nothing to show
    Busy,              // an exchange is already running
};

enum class Outcome {
    Registered,    // the identity is stored
    WrongPassword, // the server refused the password
    Failed,        // no server, no reply or a reply of the wrong form
    StoreFailed,   // the reply was good but the identity could not be stored
};

struct Result {
    Outcome outcome = Outcome::Failed;
    tv::Identity identity; // when registered
    QString email;         // the e-mail the new user gave (empty for a registered user)
};

// The first ID file after a registration: the identity's nickname, city, country name and
// number, and the e-mail the new user gave. False when it could not be written.
bool writeFirstIdFile(const QString& path, const Result& result);

class Registration : public QObject
{
    Q_OBJECT
public:
    Registration(tv::ServiceSettings settings, tv::IdentityStore store, QObject* parent = nullptr);
    ~Registration() override;

    // The whole identity stored, if there is one.
    std::optional<tv::Identity> storedIdentity() const { return store_.read(); }
    // The values as stored, whole or not.
    tv::Identity storedValues() const { return store_.stored(); }

    Start registerNewUser(const NewUserForm& typed);
    Start registerUser(const RegisteredForm& typed);
    bool busy() const { return busy_; }

    // Time limits of the exchange (tests shorten them).
    void setLimits(int connectTimeoutMs, int idleTimeoutMs);

signals:
    void finished(const tv::reg::Result& result);

private:
    void exchange(const QByteArray& request, qsizetype replyMax,
                  std::function<void(const tv::ExchangeResult&)> done);
    void finishWith(Result result);
    void restoreProductList(Result result);

    tv::ServiceSettings settings_;
    tv::IdentityStore store_;
    tv::ExchangeLimits limits_;
    QPointer<tv::RawExchange> exchange_;
    QThread* worker_ = nullptr;
    bool busy_ = false;
};

} // namespace tv::reg

Q_DECLARE_METATYPE(tv::reg::Result)
