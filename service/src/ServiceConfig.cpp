/*
 * Reads the service's settings from an INI file and fills in what is missing. loadOrCreate()
 * starts from the built-in defaults, overlays the values in the file, generates absent or
 * malformed secrets, and calls save() only if something had to be added. The file holds the FTP
 * password and the close word and code, so both functions restrict it to its owner. Keys are
 * spelled out in both and must match.
 */
#include "ServiceConfig.h"

#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>

namespace tvs
{

namespace
{

// Draws each character independently from the operating system's generator, as the results serve
// as secrets. bounded(n) gives 0 to n - 1, so the index stays in range; `alphabet` must not be
// empty.
QString randomFrom(QStringView alphabet, int length)
{
    QString s;
    s.reserve(length);
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        s += alphabet[int(rng->bounded(quint32(alphabet.size())))];
    return s;
}

// Ports below 1024 need privileges on most systems; without them the default web and FTP
// ports move up so a fresh data folder still starts.
quint16 usablePort(quint16 preferred, quint16 fallback)
{
    // Listens on loopback only for a moment; the port is free again when `probe` goes out of
    // scope.
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, preferred))
        return preferred;
    // Only a lack of privileges moves the port. One that is merely in use is kept, so that a
    // passing conflict is not written into the settings for good.
    return probe.serverError() == QAbstractSocket::SocketAccessError ? fallback : preferred;
}

} // namespace

QString ServiceConfig::generatePassword(int length)
{
    // Leaves out I, O, l, 0 and 1, which are easily confused when read or typed; 57 characters
    // remain.
    return randomFrom(u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789", length);
}

// Seven letters, to satisfy the pattern that loadOrCreate() checks.
QString ServiceConfig::generateCloseWord()
{
    return randomFrom(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 7);
}

// bounded(90000) gives 0 to 89999, so the code lies between 10000 and 99999.
QString ServiceConfig::generateCloseCode()
{
    // Five digits, never a leading zero, so the code reads the same as a number.
    return QString::number(10000 + QRandomGenerator::system()->bounded(90000));
}

bool ServiceConfig::loadOrCreate(const QString& path, ServiceConfig* out, QString* error)
{
    // Filled in step by step and copied to `out` only at the end, so a failure leaves the caller's
    // object unchanged.
    ServiceConfig c;
    const bool existed = QFileInfo::exists(path);
    if (existed) {
        // An unreadable file would otherwise look like one without keys, and new secrets would be
        // generated in place of the existing ones.
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read ") + path;
            return false;
        }
    }
    bool dirty = !existed;
    {
        // The block closes this reader before save() opens the same file for writing.
        QSettings ini(path, QSettings::IniFormat);
        // Probed only while the key is absent. The result is saved, so later starts use the same
        // port whatever their privileges.
        if (!ini.contains(QStringLiteral("Ports/WebSite"))) {
            c.webSitePort = usablePort(80, 8080);
            dirty = true;
        }
        if (!ini.contains(QStringLiteral("Ports/Ftp"))) {
            c.ftpPort = usablePort(21, 2121);
            dirty = true;
        }
        // Anything that is not a port falls back to the default: "abc", 0 and 65536 do, 65535 is
        // kept.
        auto port = [&](const char* key, quint16 def) {
            bool ok = false;
            const uint v = ini.value(QLatin1String(key), def).toUInt(&ok);
            return ok && v > 0 && v < 65536 ? quint16(v) : def;
        };
        // Text that is not a number gives the default, but a number out of range is moved to the
        // nearest bound: an idle timeout of 50 becomes 100.
        auto number = [&](const char* key, int def, int lo, int hi) {
            bool ok = false;
            const int v = ini.value(QLatin1String(key), def).toInt(&ok);
            return ok ? qBound(lo, v, hi) : def;
        };
        auto text = [&](const char* key, const QString& def) {
            return ini.value(QLatin1String(key), def).toString();
        };
        // The defaults are the values already in `c`, which for the web and FTP ports may be the
        // ones probed above.
        c.presencePort = port("Ports/Presence", c.presencePort);
        c.requestPort = port("Ports/Request", c.requestPort);
        c.noticePort = port("Ports/Notice", c.noticePort);
        c.registrationPort = port("Ports/Registration", c.registrationPort);
        c.webSitePort = port("Ports/WebSite", c.webSitePort);
        c.ftpPort = port("Ports/Ftp", c.ftpPort);
        c.memberDatagramPort = port("Ports/MemberDatagrams", c.memberDatagramPort);
        c.ownerDatagramPort = port("Ports/OwnerDatagrams", c.ownerDatagramPort);
        c.ftpUser = text("Ftp/User", c.ftpUser);
        // An empty default here, as for the close word and code, leads to a generated value below.
        c.ftpPassword = text("Ftp/Password", {});
        c.python = text("Ftp/Python", c.python);
        c.closeWord = text("Close/Word", {});
        c.closeCode = text("Close/Code", {});
        c.noticeText = text("Notice/Text", c.noticeText);
        c.idleTimeoutMs = number("Limits/IdleTimeoutMs", c.idleTimeoutMs, 100, 3600000);
        c.maxLineBytes = number("Limits/MaxLineBytes", c.maxLineBytes, 64, 65536);
        c.maxConnections = number("Limits/MaxConnections", c.maxConnections, 1, 100000);
        c.kdfIterations = number("Accounts/KdfIterations", c.kdfIterations, 1000, 10000000);
    }
    static const QRegularExpression word(QStringLiteral("^[A-Za-z]{7}$"));
    static const QRegularExpression code(QStringLiteral("^[0-9]{5}$"));
    if (c.ftpPassword.isEmpty()) {
        c.ftpPassword = generatePassword();
        dirty = true;
    }
    // Also replaces a hand-edited word that does not fit, such as one with a digit or with six
    // letters.
    if (!word.match(c.closeWord).hasMatch()) {
        c.closeWord = generateCloseWord();
        dirty = true;
    }
    if (!code.match(c.closeCode).hasMatch()) {
        c.closeCode = generateCloseCode();
        dirty = true;
    }
    // A file that lacks nothing is not rewritten; values corrected only by range stay in it as
    // they were.
    if (dirty && !c.save(path)) {
        if (error)
            *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    // Applied on each load, so a file whose permissions were widened since is narrowed again.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    *out = c;
    return true;
}

// Writes every setting, false if the file cannot be prepared or written. A key that loadOrCreate()
// does not read under the same name would fall back to its default on the next start.
bool ServiceConfig::save(const QString& path) const
{
    // owner-only before any secret goes into it
    if (!tv::makeOwnerOnlyFile(path))
        return false;
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Ports/Presence"), presencePort);
    ini.setValue(QStringLiteral("Ports/Request"), requestPort);
    ini.setValue(QStringLiteral("Ports/Notice"), noticePort);
    ini.setValue(QStringLiteral("Ports/Registration"), registrationPort);
    ini.setValue(QStringLiteral("Ports/WebSite"), webSitePort);
    ini.setValue(QStringLiteral("Ports/Ftp"), ftpPort);
    ini.setValue(QStringLiteral("Ports/MemberDatagrams"), memberDatagramPort);
    ini.setValue(QStringLiteral("Ports/OwnerDatagrams"), ownerDatagramPort);
    ini.setValue(QStringLiteral("Ftp/User"), ftpUser);
    ini.setValue(QStringLiteral("Ftp/Password"), ftpPassword);
    ini.setValue(QStringLiteral("Ftp/Python"), python);
    ini.setValue(QStringLiteral("Close/Word"), closeWord);
    ini.setValue(QStringLiteral("Close/Code"), closeCode);
    ini.setValue(QStringLiteral("Notice/Text"), noticeText);
    ini.setValue(QStringLiteral("Limits/IdleTimeoutMs"), idleTimeoutMs);
    ini.setValue(QStringLiteral("Limits/MaxLineBytes"), maxLineBytes);
    ini.setValue(QStringLiteral("Limits/MaxConnections"), maxConnections);
    ini.setValue(QStringLiteral("Accounts/KdfIterations"), kdfIterations);
    // Writes now and not when `ini` is destroyed, so that the permissions apply to the finished
    // file and status() tells of write errors.
    ini.sync();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ini.status() == QSettings::NoError;
}

} // namespace tvs
