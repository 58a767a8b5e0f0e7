#pragma once
// A simulated user of the suite: an install root and XDG_CONFIG_HOME of its own (the
// installed programs linked into it), an identity, a loopback bind address, Data/Service.ini
// pointing at a test service, and the suite's programs launched with that environment.

#include "ServiceHarness.h"
#include "tv/Identity.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace tvtest
{

class SimUser
{
public:
    // bindAddress empty: a free 127.S.x.y in the service's range, where the member and
    // owner datagram ports are free.
    explicit SimUser(const ServiceHarness& service, QString bindAddress = {});
    ~SimUser(); // ends every program it launched
    SimUser(const SimUser&) = delete;
    SimUser& operator=(const SimUser&) = delete;

    QString root() const { return dir_.path() + QStringLiteral("/root"); }
    QString config() const { return dir_.path() + QStringLiteral("/config"); }
    QString path(const QString& relative) const { return root() + u'/' + relative; }
    QString address() const { return address_; }

    tv::IdentityStore identityStore() const;
    bool setIdentity(const tv::Identity& identity);
    std::optional<tv::Identity> identity() const { return identityStore().read(); }
    // A new account on the service (registration server) stored as this user's identity.
    std::optional<tv::Identity> registerAccount(const QString& nickname,
                                                const QString& password = QStringLiteral("secret"),
                                                int country = 12,
                                                const QString& city = QStringLiteral("Haifa"));

    // TOVERA_ROOT and XDG_CONFIG_HOME of this user on top of the test's environment.
    QProcessEnvironment environment() const;
    // Starts <user root>/<program> with that environment, the root as working folder;
    // nullptr when the program is not installed. The user owns the process.
    QProcess* launch(const QString& program, const QStringList& arguments = {});

    // Switches this test process to the user's environment while it lives, for in-process
    // access to the user's windows (winbus endpoints are scoped by user and install root).
    class Scope
    {
    public:
        explicit Scope(const SimUser& user);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        QByteArray oldRoot_, oldConfig_;
        bool hadRoot_, hadConfig_;
    };
    Scope activate() const { return Scope(*this); }

private:
    const ServiceHarness& service_;
    QTemporaryDir dir_;
    QString address_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace tvtest
