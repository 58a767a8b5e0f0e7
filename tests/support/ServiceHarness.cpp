/*
 * Runs one service process on a temporary data folder and talks to it as a client would. The
 * constructor settles the address and the program; start() writes the test's settings to
 * service.ini, launches the process, waits for "ready" and reads the ports and secrets back from
 * the same file. clientSettings() and registerUser() use those values, so start() has to come
 * first. sendClose() runs the same program a second time on the same address and data.
 */
#include "ServiceHarness.h"
#include "tv/CodePage.h"

#include "TestRoot.h"
#include "tv/LoopbackAddress.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

namespace tvtest
{

QString pickLoopbackAddress(int secondLo, int secondHi, const QList<quint16>& tcpPorts,
                            const QList<quint16>& udpPorts)
{
    return tv::pickLoopbackAddress(secondLo, secondHi, tcpPorts, udpPorts);
}

ServiceHarness::ServiceHarness(ServiceOptions options) : options_(std::move(options))
{
    // The address is chosen so that these four TCP ports can be bound on it; readServiceIni()
    // falls back to the same numbers. An address given in the options is taken without that check.
    address_ =
        options_.address.isEmpty()
            ? pickLoopbackAddress(options_.secondLo, options_.secondHi, {1359, 1321, 1354, 1351})
            : options_.address;
    program_ = options_.program;
    // An unset variable reads as empty, so the choice falls through to the installed program.
    // Whether the file can be run is checked in start().
    if (program_.isEmpty())
        program_ = qEnvironmentVariable("TOVERA_SERVICE_PROGRAM");
    if (program_.isEmpty())
        program_ = installedRoot() + QStringLiteral("/tovera-service");
    process_.setProcessChannelMode(QProcess::SeparateChannels);
}

ServiceHarness::~ServiceHarness()
{
    // Covers tests that leave without calling stop(). The service has to be gone before dir_ is
    // destroyed, because that removes the data folder it works in.
    if (running()) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

QString ServiceHarness::dataDir() const
{
    return dir_.path() + QStringLiteral("/data");
}

QString ServiceHarness::membersDir() const
{
    return options_.membersDir.isEmpty() ? dataDir() + QStringLiteral("/members")
                                         : options_.membersDir;
}

bool ServiceHarness::running() const
{
    return process_.state() != QProcess::NotRunning;
}

QString ServiceHarness::errorText() const
{
    // Reading empties the process's buffer, hence the const_cast, and a later call returns error_
    // followed only by what has arrived since.
    return error_ + QString::fromLocal8Bit(const_cast<QProcess&>(process_).readAllStandardError());
}

bool ServiceHarness::start(int timeoutMs)
{
    if (address_.isEmpty()) {
        error_ = QStringLiteral("no free loopback address");
        return false;
    }
    if (!QFileInfo(program_).isExecutable()) {
        error_ = QStringLiteral("no service program at ") + program_;
        return false;
    }
    QDir().mkpath(dataDir());
    {
        // Test settings go in first; the service adds its ports and fresh secrets.
        QSettings ini(dataDir() + QStringLiteral("/service.ini"), QSettings::IniFormat);
        // The settings are on disk at the latest when ini is destroyed at the end of this block,
        // which is before the service starts and reads them.
        ini.setValue(QStringLiteral("Accounts/KdfIterations"), options_.kdfIterations);
        if (options_.idleTimeoutMs > 0)
            ini.setValue(QStringLiteral("Limits/IdleTimeoutMs"), options_.idleTimeoutMs);
        if (!options_.noticeText.isEmpty())
            ini.setValue(QStringLiteral("Notice/Text"), options_.noticeText);
    }
    QStringList args{QStringLiteral("--bind"), address_, QStringLiteral("--data"), dataDir()};
    if (!options_.ftp)
        args << QStringLiteral("--no-ftp");
    if (options_.demo)
        args << QStringLiteral("--demo");
    if (!options_.database.isEmpty())
        args << QStringLiteral("--db") << options_.database;
    if (!options_.membersDir.isEmpty())
        args << QStringLiteral("--members") << options_.membersDir;
    args << options_.extraArguments;
    if (!options_.environment.isEmpty()) {
        // An environment set on a QProcess replaces the inherited one, so the additions are made
        // to a copy of the system's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : std::as_const(options_.environment)) {
            const qsizetype eq = entry.indexOf(u'=');
            // "A=b=c" sets A to "b=c"; an entry without "=" or with nothing before it is skipped.
            if (eq > 0)
                env.insert(entry.left(eq), entry.mid(eq + 1));
        }
        process_.setProcessEnvironment(env);
    }
    stdout_.clear();
    process_.start(program_, args);
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("cannot start ") + program_;
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!stdout_.contains("ready\n")) {
        if (!running() || deadline.hasExpired()) {
            // The message ends in a colon because errorText() appends the service's standard
            // error. After a timeout the process is still running, until stop() or the destructor
            // ends it.
            error_ = QStringLiteral("the service did not get ready: ");
            return false;
        }
        process_.waitForReadyRead(50);
        stdout_ += process_.readAllStandardOutput();
    }
    return readServiceIni();
}

bool ServiceHarness::readServiceIni()
{
    QSettings ini(dataDir() + QStringLiteral("/service.ini"), QSettings::IniFormat);
    ftpPassword_ = ini.value(QStringLiteral("Ftp/Password")).toString();
    closeWord_ = ini.value(QStringLiteral("Close/Word")).toString();
    closeCode_ = ini.value(QStringLiteral("Close/Code")).toString();
    auto port = [&](const char* key, quint16 def) {
        return quint16(ini.value(QLatin1String(key), def).toUInt());
    };
    settings_.presencePort = port("Ports/Presence", 1359);
    settings_.requestPort = port("Ports/Request", 1321);
    settings_.noticePort = port("Ports/Notice", 1354);
    settings_.registrationPort = port("Ports/Registration", 1351);
    settings_.ftpPort = port("Ports/Ftp", 21);
    settings_.webSitePort = port("Ports/WebSite", 80);
    // An empty secret makes start() return false, since clients could not log on to FTP or close
    // the service without it.
    return !ftpPassword_.isEmpty() && !closeWord_.isEmpty() && !closeCode_.isEmpty();
}

bool ServiceHarness::stop(int timeoutMs)
{
    // A service that has already ended, for instance after sendClose(), is judged by how it ended.
    if (!running())
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    process_.terminate();
    if (!process_.waitForFinished(timeoutMs)) {
        process_.kill();
        process_.waitForFinished(2000);
        // Having to kill the service counts as a failure, whatever its exit status.
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

tv::ServiceSettings ServiceHarness::clientSettings(const QString& clientBindAddress) const
{
    tv::ServiceSettings s = settings_;
    // One address serves all six hosts; only the ports, copied from settings_, tell the servers
    // apart.
    s.presenceHost = s.requestHost = s.noticeHost = s.registrationHost = s.ftpHost = s.webSiteHost =
        address_;
    s.ftpUser = QStringLiteral("Tovlets");
    s.ftpPassword = ftpPassword_;
    s.memberDirectory = QStringLiteral("/");
    s.closeWord = closeWord_;
    s.closeCode = closeCode_;
    s.bindAddress = clientBindAddress;
    return s;
}

int ServiceHarness::sendClose(int timeoutMs) const
{
    QProcess p;
    QStringList args{QStringLiteral("--bind"), address_, QStringLiteral("--data"), dataDir(),
                     QStringLiteral("--send-close")};
    if (!options_.database.isEmpty())
        args << QStringLiteral("--db") << options_.database;
    // Taken from process_, where start() put it, so both processes see the same variables.
    if (!options_.environment.isEmpty())
        p.setProcessEnvironment(process_.processEnvironment());
    p.start(program_, args);
    // This also fails when the program could not be started, so -1 stands for no start, a timeout
    // or a crash.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::optional<QByteArray> ServiceHarness::exchange(quint16 port, const QByteArray& request,
                                                   int timeoutMs, const QString& from) const
{
    QTcpSocket s;
    // Keeps an application-wide proxy from being used for the loopback connection.
    s.setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system choose; only the source address matters, so a test can appear as a
    // client at another address.
    if (!from.isEmpty() && !s.bind(QHostAddress(from), 0))
        return std::nullopt;
    s.connectToHost(QHostAddress(address_), port);
    if (!s.waitForConnected(timeoutMs))
        return std::nullopt;
    s.write(request);
    QByteArray answer;
    // A second allowance after the one for connecting, so a call can last about twice timeoutMs.
    // When it runs out, the bytes received so far are returned, not nullopt.
    const QDeadlineTimer deadline(timeoutMs);
    while (s.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        // With 2000 ms left it waits 100, with 30 left it waits 30, and never less than 1.
        s.waitForReadyRead(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 100)));
        answer += s.readAll();
    }
    answer += s.readAll();
    return answer;
}

std::optional<qint64> ServiceHarness::registerUser(const QString& nickname, const QString& password,
                                                   int country, const QString& city,
                                                   const QString& email) const
{
    const QByteArray request = ':' + tv::toWire(password) + '^' + tv::toWire(nickname) + '^' +
                               tv::toWire(email) + '^' + QByteArray::number(country) + '^' +
                               tv::toWire(city) + '^';
    const auto answer = exchange(settings_.registrationPort, request);
    if (!answer)
        return std::nullopt;
    bool ok = false;
    // "1042\r\n" gives 1042; zero, a negative number, other text or an empty answer gives nullopt.
    const qint64 n = answer->trimmed().toLongLong(&ok);
    return ok && n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace tvtest
