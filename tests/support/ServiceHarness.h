#pragma once
// The reference service for end-to-end tests: one tovera-service (and its FTP host) per test
// on a loopback address of its own, with its own database and member directory.

#include "tv/ServiceSettings.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace tvtest
{

// A loopback address 127.S.x.y (S from secondLo to secondHi, x and y random) on which the
// given TCP ports can be bound right now. Each suite passes the range its brief gives it.
QString pickLoopbackAddress(int secondLo, int secondHi, const QList<quint16>& tcpPorts = {1359},
                            const QList<quint16>& udpPorts = {});

struct ServiceOptions {
    QString address; // empty: pickLoopbackAddress(secondLo, secondHi)
    int secondLo = 50;
    int secondHi = 99;
    bool ftp = true;            // start the FTP host
    int idleTimeoutMs = 0;      // 0: the service's default
    int kdfIterations = 1000;   // fast password hashing for tests
    QString noticeText;         // empty: the service's default
    bool demo = false;          // --demo: the simulated crowd of demo members
    QStringList extraArguments; // further options of the service
    QString database;           // --db URL; empty: SQLite in the data folder
    QString membersDir;         // --members DIR; empty: the data folder's members/
    QStringList environment;    // NAME=VALUE added to the service's environment
    QString program; // empty: $TOVERA_SERVICE_PROGRAM, else <installed root>/tovera-service
};

class ServiceHarness
{
public:
    explicit ServiceHarness(ServiceOptions options = {});
    ~ServiceHarness();
    ServiceHarness(const ServiceHarness&) = delete;
    ServiceHarness& operator=(const ServiceHarness&) = delete;

    // Launches the service and waits for its "ready" line; false (see errorText()) when it
    // ends or does not get ready in time.
    bool start(int timeoutMs = 20000);
    // SIGTERM, then waits for a clean end; true when it ended with status 0.
    bool stop(int timeoutMs = 10000);
    bool running() const;
    // Its standard error so far, and why start() failed.
    QString errorText() const;

    QString address() const { return address_; }
    QString dataDir() const;
    QString membersDir() const;
    QString programPath() const { return program_; }

    // What the service's own service.ini says (read after start()).
    QString ftpPassword() const { return ftpPassword_; }
    QString closeWord() const { return closeWord_; }
    QString closeCode() const { return closeCode_; }
    const tv::ServiceSettings& ports() const { return settings_; }

    // The suite's Data/Service.ini content that points at this service, for a client that
    // binds clientBindAddress (empty: every local address).
    tv::ServiceSettings clientSettings(const QString& clientBindAddress = {}) const;

    // tovera-service --send-close on the same address and data; its exit status.
    int sendClose(int timeoutMs = 10000) const;

    // One request on a fresh TCP connection to the service: connects, sends, reads until
    // the service closes (or timeoutMs passes). nullopt when the connect fails.
    std::optional<QByteArray> exchange(quint16 port, const QByteArray& request,
                                       int timeoutMs = 5000, const QString& from = {}) const;

    // A new account through the registration server; its Tovlet number.
    std::optional<qint64>
    registerUser(const QString& nickname, const QString& password, int country = 12,
                 const QString& city = QStringLiteral("Haifa"),
                 const QString& email = QStringLiteral("t@example.org")) const;

private:
    bool readServiceIni();

    ServiceOptions options_;
    QString address_;
    QString program_;
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray stdout_;
    QString error_;
    tv::ServiceSettings settings_;
    QString ftpPassword_, closeWord_, closeCode_;
};

} // namespace tvtest
