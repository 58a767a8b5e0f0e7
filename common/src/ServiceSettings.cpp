/*
 * Loads and saves the service's hosts, ports, FTP account and close words as an INI file, and
 * derives addresses and a URL from them. The values a new object starts with are the defaults:
 * load writes them out when the file does not exist and falls back to them key by key otherwise.
 * As the file holds a password, save restricts its mode both before and after writing.
 */
#include "tv/ServiceSettings.h"

#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSettings>

namespace tv
{

QString ServiceSettings::defaultPath()
{
    return dataDir() + QStringLiteral("/Service.ini");
}

ServiceSettings ServiceSettings::load(const QString& path)
{
    ServiceSettings s;
    // First run: the file is created with the defaults so that there is something to edit. A
    // failed save is not reported; the defaults are returned either way.
    if (!QFileInfo::exists(path)) {
        s.save(path);
        return s;
    }
    QSettings ini(path, QSettings::IniFormat);
    // The default applies only to a missing key; a key that is present but empty gives an empty
    // string.
    auto text = [&](const char* key, const QString& def) {
        return ini.value(QLatin1String(key), def).toString();
    };
    // Text that is not a number, 0 and anything above 65535 give the default, so "70000" is
    // replaced and not cut down to 16 bits.
    auto port = [&](const char* key, quint16 def) {
        bool ok = false;
        const uint v = ini.value(QLatin1String(key), def).toUInt(&ok);
        return ok && v > 0 && v < 65536 ? quint16(v) : def;
    };
    s.presenceHost = text("Hosts/Presence", s.presenceHost);
    s.requestHost = text("Hosts/Request", s.requestHost);
    s.noticeHost = text("Hosts/Notice", s.noticeHost);
    s.registrationHost = text("Hosts/Registration", s.registrationHost);
    s.ftpHost = text("Hosts/Ftp", s.ftpHost);
    s.webSiteHost = text("Hosts/WebSite", s.webSiteHost);
    s.ftpUser = text("Ftp/User", s.ftpUser);
    s.ftpPassword = text("Ftp/Password", s.ftpPassword);
    s.memberDirectory = text("Ftp/MemberDirectory", s.memberDirectory);
    s.closeWord = text("Close/Word", s.closeWord);
    s.closeCode = text("Close/Code", s.closeCode);
    // Trimmed so that a value of blanks alone counts as empty, which means no fixed address in the
    // two methods below that use it.
    s.bindAddress = text("Net/BindAddress", s.bindAddress).trimmed();
    s.presencePort = port("Ports/Presence", s.presencePort);
    s.requestPort = port("Ports/Request", s.requestPort);
    s.noticePort = port("Ports/Notice", s.noticePort);
    s.registrationPort = port("Ports/Registration", s.registrationPort);
    s.ftpPort = port("Ports/Ftp", s.ftpPort);
    s.webSitePort = port("Ports/WebSite", s.webSitePort);
    return s;
}

// The key names must match those in load, or a saved value would silently come back as its
// default.
bool ServiceSettings::save(const QString& path) const
{
    // owner-only before anything is written into it
    if (!makeOwnerOnlyFile(path))
        return false;
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Hosts/Presence"), presenceHost);
    ini.setValue(QStringLiteral("Hosts/Request"), requestHost);
    ini.setValue(QStringLiteral("Hosts/Notice"), noticeHost);
    ini.setValue(QStringLiteral("Hosts/Registration"), registrationHost);
    ini.setValue(QStringLiteral("Hosts/Ftp"), ftpHost);
    ini.setValue(QStringLiteral("Hosts/WebSite"), webSiteHost);
    ini.setValue(QStringLiteral("Ftp/User"), ftpUser);
    ini.setValue(QStringLiteral("Ftp/Password"), ftpPassword);
    ini.setValue(QStringLiteral("Ftp/MemberDirectory"), memberDirectory);
    ini.setValue(QStringLiteral("Close/Word"), closeWord);
    ini.setValue(QStringLiteral("Close/Code"), closeCode);
    ini.setValue(QStringLiteral("Net/BindAddress"), bindAddress);
    ini.setValue(QStringLiteral("Ports/Presence"), presencePort);
    ini.setValue(QStringLiteral("Ports/Request"), requestPort);
    ini.setValue(QStringLiteral("Ports/Notice"), noticePort);
    ini.setValue(QStringLiteral("Ports/Registration"), registrationPort);
    ini.setValue(QStringLiteral("Ports/Ftp"), ftpPort);
    ini.setValue(QStringLiteral("Ports/WebSite"), webSitePort);
    // Forces the write now, so that the mode is set on the final file and status reports the
    // outcome.
    ini.sync();
    // QSettings writes through a temporary file and a rename; keep the mode owner-only.
    makeOwnerOnlyFile(path);
    return ini.status() == QSettings::NoError;
}

// An empty or unreadable address means listening on all IPv4 interfaces.
QHostAddress ServiceSettings::bindHostAddress() const
{
    QHostAddress a;
    if (!bindAddress.isEmpty() && a.setAddress(bindAddress))
        return a;
    return QHostAddress(QHostAddress::AnyIPv4);
}

// Text form of this machine's address: the configured one if it parses, else the first IPv4
// address that is not loopback, else 127.0.0.1. With several network cards the choice depends on
// the order in which the system lists them.
QString ServiceSettings::localIpText() const
{
    QHostAddress a;
    if (!bindAddress.isEmpty() && a.setAddress(bindAddress))
        return a.toString();
    for (const QHostAddress& addr : QNetworkInterface::allAddresses()) {
        if (addr.protocol() == QAbstractSocket::IPv4Protocol && !addr.isLoopback())
            return addr.toString();
    }
    return QStringLiteral("127.0.0.1");
}

// Only the presence, request and notice hosts; registration, FTP and web site are left out.
QStringList ServiceSettings::serviceHosts() const
{
    return {presenceHost, requestHost, noticeHost};
}

QString ServiceSettings::webSiteUrl() const
{
    QString url = QStringLiteral("http://") + webSiteHost;
    if (webSitePort != 80)
        url += u':' + QString::number(webSitePort);
    return url;
}

} // namespace tv
