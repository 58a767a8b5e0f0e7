#pragma once
// Where the service's servers are and how to reach them: <root>/Data/Service.ini, shared by
// every program of an installation. Created with defaults (a reference service on this
// machine) on first use, readable by its owner only because it holds the FTP password.

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace tv
{

struct ServiceSettings {
    QString presenceHost = QStringLiteral("127.0.0.1");
    QString requestHost = QStringLiteral("127.0.0.1");
    QString noticeHost = QStringLiteral("127.0.0.1");
    QString registrationHost = QStringLiteral("127.0.0.1");
    QString ftpHost = QStringLiteral("127.0.0.1");
    QString webSiteHost = QStringLiteral("127.0.0.1");

    QString ftpUser = QStringLiteral("Tovlets");
    QString ftpPassword;                           // no built-in value: set by the run script
    QString memberDirectory = QStringLiteral("/"); // absolute folder on the FTP host

    QString closeWord; // 7 letters, shared with the service
    QString closeCode; // 5 digits

    QString bindAddress; // empty: every local address

    quint16 presencePort = 1359;
    quint16 requestPort = 1321;
    quint16 noticePort = 1354;
    quint16 registrationPort = 1351;
    quint16 ftpPort = 21;
    quint16 webSitePort = 80;

    // <root>/Data/Service.ini
    static QString defaultPath();
    // Reads the file, writing it with the defaults first when it is missing.
    static ServiceSettings load(const QString& path = defaultPath());
    bool save(const QString& path = defaultPath()) const;

    // The address that listeners bind and outgoing sockets use: BindAddress, else Any.
    QHostAddress bindHostAddress() const;
    // The "local IP text": BindAddress when set, else the first non-loopback IPv4 address
    // of this machine, else 127.0.0.1.
    QString localIpText() const;
    // The hosts that service announcements may come from (presence, request and notice).
    QStringList serviceHosts() const;
    // The service web site's base address, "http://host" or "http://host:port".
    QString webSiteUrl() const;
};

} // namespace tv
