#pragma once
// A throw-away PostgreSQL server for tests and benchmarks: initdb and pg_ctl in a temporary
// folder, reached through a Unix socket in that folder only (no TCP port at all). Run as
// root, the server runs as the unprivileged "postgres" (or "nobody") user, as PostgreSQL
// demands. Each test takes a database of its own on it.

#include <QString>
#include <optional>

namespace tvtest
{

class PostgresServer
{
public:
    PostgresServer() = default;
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes a new cluster in a fresh folder under the temporary folder and starts it.
    bool start(QString* error);
    // Stops the server this object started and removes its folder.
    void stop();
    // Uses a server that another process started in `folder` (the test run's shared one).
    bool attach(const QString& folder, QString* error);

    QString folder() const { return folder_; }
    // The superuser, which every local connection may use without a password.
    static QString superuser() { return QStringLiteral("tovera"); }
    // A user that must give a password (its password is passwordUserPassword()).
    static QString passwordUser() { return QStringLiteral("tovera_pw"); }
    static QString passwordUserPassword() { return QStringLiteral("pw-for-tests-only"); }

    // A new empty database; its address for tovera-service --db (as `user`, default the
    // superuser). nullopt (see error) when it cannot be made.
    std::optional<QString> createDatabase(QString* error, const QString& user = {});

    // The folder with initdb and pg_ctl, empty when PostgreSQL is not installed.
    static QString binDir();

    // The server the tests of one run share: the one the test run's fixture started (its
    // folder is named in the file TOVERA_TEST_PG_POINTER), else one this process starts and
    // stops when it ends. nullptr (see error) when neither works.
    static PostgresServer* shared(QString* error);
    // For the fixture: starts a server and names its folder in `pointerFile`; stops the
    // server named there.
    static bool startShared(const QString& pointerFile, QString* error);
    static void stopShared(const QString& pointerFile);
    // Stops the server in `folder` (one of this kind's temporary folders) and removes it.
    static void removeStopped(const QString& folder);

private:
    bool run(const QString& program, const QStringList& args, QString* error, int timeoutMs);
    bool admin(const QString& sql, QString* error);

    QString folder_;
    bool owned_ = false;
    QString adminConnection_;
};

} // namespace tvtest
