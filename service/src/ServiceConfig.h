#pragma once
// The service's own settings, DIR/service.ini. Written with defaults and freshly generated
// secrets (FTP password, close word and code) when the file is missing; owner-only mode.

#include <QString>

namespace tvs
{

struct ServiceConfig {
    quint16 presencePort = 1359;
    quint16 requestPort = 1321;
    quint16 noticePort = 1354;
    quint16 registrationPort = 1351;
    quint16 webSitePort = 80;
    quint16 ftpPort = 21;
    // Where online clients listen for member announcements and owner state datagrams.
    quint16 memberDatagramPort = 1357;
    quint16 ownerDatagramPort = 1349;

    QString ftpUser = QStringLiteral("Tovlets");
    QString ftpPassword;
    QString python = QStringLiteral("/usr/bin/python3");

    QString closeWord; // 7 letters
    QString closeCode; // 5 digits

    QString noticeText = QStringLiteral("Welcome to Tovera!");

    int idleTimeoutMs = 10000;  // a connection that stays silent this long is closed
    int maxLineBytes = 1024;    // a request line longer than this is refused
    int maxConnections = 512;   // per server
    int kdfIterations = 120000; // PBKDF2-HMAC-SHA256 rounds for new passwords

    // Reads DIR/service.ini, writing it first (with new secrets) when it is missing. A
    // missing key takes its default; a missing secret is generated and written back.
    static bool loadOrCreate(const QString& path, ServiceConfig* out, QString* error);
    bool save(const QString& path) const;

    static QString generatePassword(int length = 16);
    static QString generateCloseWord();
    static QString generateCloseCode();
};

} // namespace tvs
